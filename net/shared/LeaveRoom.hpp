#pragma once
// "leave_room": a player leaves a room (ConnectionId is the leaving player).

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct LeaveRoom : ServerBase {
  LeaveRoom() { type = "leave_room"; }
  std::string roomId;
};
BOOST_DESCRIBE_STRUCT(LeaveRoom, (ServerBase), (roomId))

}  // namespace Corvane
