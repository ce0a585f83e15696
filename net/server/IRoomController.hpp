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
  // Whether its rooms must run on the main thread (they share main-thread objects, or their
  // sync objects are used there); false lets a game server with room loops spread them.
  [[nodiscard]] virtual bool roomsOnMainThread() const { return true; }
};

}  // namespace Corvane
