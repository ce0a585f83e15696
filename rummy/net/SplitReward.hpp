#pragma once
// "split_reward" both ways and the inbound "split_reward_allowed".

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct SplitReward : ServerBase {
  std::string playerId;
  std::string rewardAmount;  // share the player would get; not shown
};
BOOST_DESCRIBE_STRUCT(SplitReward, (ServerBase), (playerId, rewardAmount))

}  // namespace Velmora::Rummy
