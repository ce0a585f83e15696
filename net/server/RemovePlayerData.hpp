#pragma once
// A queued removal: the player loses the room at IndexID of his room list at RemoveTime
// (engine clock seconds) unless he registers again first.

#include <string>

namespace Corvane {

struct RemovePlayerData {
  std::string playerId;
  double RemoveTime = 0;
  int IndexID = 0;
  std::string roomId;  // the room itself: the player's list may change before the removal is due
};

}  // namespace Corvane
