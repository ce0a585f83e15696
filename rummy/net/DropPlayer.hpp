#pragma once
// "drop_player" and "rejoin_player" inbound.

#include "rummy/net/CardHistory.hpp"
#include "rummy/net/ServerBase.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

struct DropPlayer : ServerBase {
  std::string playerId;
  std::string cardGroups;                 // the dropped player's final groups
  int points = 0;                         // not read
  bool isInvalidDeclare = false;          // penalty for a wrong declaration
  std::vector<std::string> droppedCards;  // open pile after the drop
  std::optional<ServerResponses::CardHistory> cardHistory;
};
BOOST_DESCRIBE_STRUCT(DropPlayer, (ServerBase),
                      (playerId, cardGroups, points, isInvalidDeclare, droppedCards, cardHistory))

}  // namespace Velmora::Rummy
