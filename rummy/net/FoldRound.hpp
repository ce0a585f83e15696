#pragma once
// "fold_player" both ways.

#include "rummy/net/CardHistory.hpp"
#include "rummy/net/ServerBase.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

struct FoldRound : ServerBase {
  std::string playerId;
  std::string cardGroups;
  int points = 0;                                           // outbound: hand total; inbound: points charged
  bool isInvalidDeclare = false;                            // inbound
  std::vector<std::string> droppedCards;                    // inbound
  std::optional<ServerResponses::CardHistory> cardHistory;  // inbound
};
BOOST_DESCRIBE_STRUCT(FoldRound, (ServerBase),
                      (playerId, cardGroups, points, isInvalidDeclare, droppedCards, cardHistory))

}  // namespace Velmora::Rummy
