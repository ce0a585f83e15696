#pragma once
// "player_left" both ways.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct PlayerLeft : ServerBase {
  std::string playerId;
};
BOOST_DESCRIBE_STRUCT(PlayerLeft, (ServerBase), (playerId))

}  // namespace Velmora::Rummy
