#pragma once
// Installs the room factory of a game server.
// Thread safety: main thread only.

#include "net/server/IRoomController.hpp"

#include <memory>

namespace Corvane {

class MatchMaking {
 public:
  static void SetRoomController(std::shared_ptr<IRoomController> _roomController);
};

}  // namespace Corvane
