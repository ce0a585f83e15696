#pragma once
// The cards one player discarded this round, in discard order (nested in CardHistory).

#include "common/json/JsonRecord.hpp"
#include "rummy/net/TableJsonStyle.hpp"

#include <string>
#include <vector>

namespace Velmora::Rummy {

struct PlayerDroppedCards {
  static constexpr tp::json::JsonStyle jsonStyle = kTableJsonStyle;
  std::string playerId;
  std::string playerName;
  std::vector<std::string> droppedCards;
};
BOOST_DESCRIBE_STRUCT(PlayerDroppedCards, (), (playerId, playerName, droppedCards))

}  // namespace Velmora::Rummy
