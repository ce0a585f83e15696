/*
 * Carries one player's first-turn flag on the table envelope; a missing flag reads as false.
 */
#pragma once
// "update_first_turn" inbound.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct UpdateFirstTurn : ServerBase {
  std::string PlayerId;
  bool isFirstTurn = false;
};
BOOST_DESCRIBE_STRUCT(UpdateFirstTurn, (ServerBase), (PlayerId, isFirstTurn))

}  // namespace Velmora::Rummy
