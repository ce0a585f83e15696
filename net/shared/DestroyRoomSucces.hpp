#pragma once
// "destroy_room_success": a room is gone for the player named.

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct DestroyRoomSucces : ServerBase {
  DestroyRoomSucces() { type = "destroy_room_success"; }
  std::string roomID;
  std::string playerID;  // connection id of the player the message is for
};
BOOST_DESCRIBE_STRUCT(DestroyRoomSucces, (ServerBase), (roomID, playerID))

}  // namespace Corvane
