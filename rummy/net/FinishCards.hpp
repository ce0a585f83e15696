#pragma once
// "finish_cards" both ways: a card put on the finish slot.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct FinishCards : ServerBase {
  std::string Cardname;  // card code
  std::string playerId;
  std::string cardGroups;  // outbound only
  bool isDragged = false;  // dragged onto the finish slot
  std::string cardpos;
  bool isGameOver_Declare = false;  // sent false; inbound true: finish accepted, declare now, no card moves
};
BOOST_DESCRIBE_STRUCT(FinishCards, (ServerBase),
                      (Cardname, playerId, cardGroups, isDragged, cardpos, isGameOver_Declare))

}  // namespace Velmora::Rummy
