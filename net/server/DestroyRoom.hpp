#pragma once
// "destroy_room": a game server tells the master that a room is gone.

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct DestroyRoom : ServerBase {
  DestroyRoom() { type = "destroy_room"; }
  std::string roomId;
};
BOOST_DESCRIBE_STRUCT(DestroyRoom, (ServerBase), (roomId))

}  // namespace Corvane
