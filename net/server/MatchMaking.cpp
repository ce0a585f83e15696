/*
 * Hands the room factory to Matchmaking_main's shared state, replacing the one set before.
 */
#include "net/server/MatchMaking.hpp"

#include "net/server/Matchmaking_main.hpp"

namespace Corvane {

void MatchMaking::SetRoomController(std::shared_ptr<IRoomController> _roomController) {
  Matchmaking_main::setRoomController(std::move(_roomController));
}

}  // namespace Corvane
