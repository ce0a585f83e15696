#pragma once
// The game logic of one room, as a game server hosts it. Every call comes on the thread of
// the room's loop (Room::loop(): the main thread, or the room loop it was placed on); an
// error thrown from one is logged and never stops matchmaking.

#include "net/server/RoomSyncTarget.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Corvane {

inline namespace game_server {
class Room;  // net/server/Room.hpp
}  // namespace game_server

class IRoom {
 public:
  virtual ~IRoom() = default;
  virtual void OnRoomCreated(game_server::Room& room) = 0;
  virtual void OnRoomJoined(const std::string& playerId) = 0;
  virtual void OnLeaveRoom(const std::string& playerId) = 0;
  virtual void OnRejoinRoom(const std::string& playerId) = 0;
  virtual void OnDestroyRoom() = 0;
  // The object-sync components of the room; each is given the room as its server room.
  virtual std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() = 0;
};

}  // namespace Corvane
