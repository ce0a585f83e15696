#pragma once
// What a room hands itself to when it is created: an object-sync component that sends
// its state through the room.

namespace Corvane {

class Room;

class RoomSyncTarget {
 public:
  virtual ~RoomSyncTarget() = default;
  virtual void SetServerRoom(Room& room) = 0;
};

}  // namespace Corvane
