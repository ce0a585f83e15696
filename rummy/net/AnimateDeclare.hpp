#pragma once
// "animate_declare" inbound: one player's declaration outcome.

#include "rummy/net/BalanceData.hpp"
#include "rummy/net/ServerBase.hpp"

#include <optional>
#include <string>

namespace Velmora::Rummy {

struct AnimateDeclare : ServerBase {
  std::string playerId;
  bool isWon = false;
  bool isLost = false;  // declared and lost
  bool isDropped = false;
  bool isAnimateAllowed = false;           // play the money animation
  std::optional<BalanceData> balanceData;  // this player's round; absent reads as no value
};
BOOST_DESCRIBE_STRUCT(AnimateDeclare, (ServerBase), (playerId, isWon, isLost, isDropped, isAnimateAllowed, balanceData))

}  // namespace Velmora::Rummy
