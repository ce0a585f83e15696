#pragma once
// "player_connected": the presence ping sent every 2 seconds.

#include "rummy/net/ServerBase.hpp"

#include <string>

namespace Velmora::Rummy {

struct GameSyncTime : ServerBase {
  std::string PlayerID;
};
BOOST_DESCRIBE_STRUCT(GameSyncTime, (ServerBase), (PlayerID))

}  // namespace Velmora::Rummy
