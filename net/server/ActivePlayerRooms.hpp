#pragma once
// A player's entry in the matchmaking table: whether his first registration after a join
// is still awaited, and his rooms in the order he got them.

#include <memory>
#include <vector>

namespace Corvane {

class RoomInfo;

struct ActivePlayerRooms {
  bool awaitingFirstArrival = true;
  std::vector<std::shared_ptr<RoomInfo>> rooms;
};

}  // namespace Corvane
