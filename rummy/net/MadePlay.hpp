#pragma once
// "draw_card" both ways and the inbound "update_cardgroup".

#include "rummy/net/CardHistory.hpp"
#include "rummy/net/ServerBase.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Velmora::Rummy {

struct MadePlay : ServerBase {
  std::string playerId;
  std::string CardFromDeck;                                 // card drawn; inbound only
  std::string cardGroups;                                   // card-group text
  bool isDrawFromDeck = false;                              // true: closed deck, false: open pile
  std::vector<std::string> droppedCards;                    // open pile after the draw; inbound only
  bool is14 = false;                                        // hand size is not 13; outbound only
  std::optional<ServerResponses::CardHistory> cardHistory;  // inbound only
};
BOOST_DESCRIBE_STRUCT(MadePlay, (ServerBase),
                      (playerId, CardFromDeck, cardGroups, isDrawFromDeck, droppedCards, is14, cardHistory))

}  // namespace Velmora::Rummy
