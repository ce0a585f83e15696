#pragma once
// "check_room": a client asks whether a room still exists and still holds it.

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane::apps {

struct CheckRoom : ServerBase {
  CheckRoom() { type = "check_room"; }
  std::string roomId;
  bool isRoomExist = false;    // the master still has this room
  bool isPlayerFound = false;  // the asking client is still one of its players
};
BOOST_DESCRIBE_STRUCT(CheckRoom, (ServerBase), (roomId, isRoomExist, isPlayerFound))

}  // namespace Corvane::apps
