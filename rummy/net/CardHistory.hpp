#pragma once
// The discards of the round: the open pile and, per player, what that player threw.

#include "common/json/JsonRecord.hpp"
#include "rummy/net/PlayerDroppedCards.hpp"
#include "rummy/net/TableJsonStyle.hpp"

#include <string>
#include <vector>

namespace Velmora::Rummy::ServerResponses {

struct CardHistory {
  static constexpr tp::json::JsonStyle jsonStyle = kTableJsonStyle;
  std::vector<std::string> openDeck;  // card codes on the open pile
  std::vector<PlayerDroppedCards> playersDroppedCards;
};
BOOST_DESCRIBE_STRUCT(CardHistory, (), (openDeck, playersDroppedCards))

}  // namespace Velmora::Rummy::ServerResponses
