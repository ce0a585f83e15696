#pragma once
// The factory of game rooms a game server is started with.

#include "net/server/IRoom.hpp"

#include <map>
#include <memory>
#include <string>

namespace Corvane {

class IRoomController {
 public:
  virtual ~IRoomController() = default;
  // The game logic for a new room with these matchmaking parameters, or none.
  virtual std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>& parameters) = 0;
};

}  // namespace Corvane
