#pragma once
// "drop_card" both ways: a discard.

#include "rummy/net/CardHistory.hpp"
#include "rummy/net/ServerBase.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

struct CardRemove : ServerBase {
  std::string Cardname;  // card code
  std::string playerId;
  std::string cardGroups;                                   // outbound only
  bool isDragged = false;                                   // dragged onto the open pile
  std::string cardpos;                                      // card index "_" group index
  std::vector<std::string> droppedCards;                    // open pile after the discard; inbound only
  bool is14 = false;                                        // outbound only
  std::optional<ServerResponses::CardHistory> cardHistory;  // inbound only
};
BOOST_DESCRIBE_STRUCT(CardRemove, (ServerBase),
                      (Cardname, playerId, cardGroups, isDragged, cardpos, droppedCards, is14, cardHistory))

}  // namespace Velmora::Rummy
