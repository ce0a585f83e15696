#pragma once
// "check_room" with the master server: asks whether a room still exists and still holds
// this client. It travels on the master-server connection, so its envelope is the
// networking layer's own.

#include "net/shared/ServerBase.hpp"
#include "rummy/net/TableJsonStyle.hpp"

#include <string>

namespace Velmora::Rummy {

struct CheckRoom : Corvane::ServerBase {
  static constexpr tp::json::JsonStyle jsonStyle = kTableJsonStyle;
  std::string roomId;
  bool isRoomExist = false;    // answer: the server still has this room
  bool isPlayerFound = false;  // answer: the asking client is still a member of it
};
BOOST_DESCRIBE_STRUCT(CheckRoom, (Corvane::ServerBase), (roomId, isRoomExist, isPlayerFound))

}  // namespace Velmora::Rummy
