#pragma once
// The room facade the application calls: find a room, learn that one was joined, reach
// the joined rooms.
// Thread safety: main thread only.

#include "engine/core/Event.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

inline namespace game_client {
class Room;  // net/client/Room.hpp
}  // namespace game_client

class GameRooms {
 public:
  // A room was joined (raised on the main thread, only when someone listens).
  static inline tp::engine::Event<std::shared_ptr<Room>> OnRoomJoined;

  static void FindRoom(const std::map<std::string, std::string>& parameters, int maxPlayers, int minPlayers,
                       int removePlayerTime, int timeToDestroyRoom);
  [[nodiscard]] static std::shared_ptr<Room> GetActiveRoom();
  [[nodiscard]] static std::shared_ptr<Room> GetRoom(const std::string& _roomId);
  [[nodiscard]] static std::size_t GetActiveRoomsCount();
  static void SetRoomsAsActive(const std::string& _roomId);
  [[nodiscard]] static std::vector<std::shared_ptr<Room>> GetAllActiveRooms();

  static void raiseRoomJoined(const std::shared_ptr<Room>& room);
  static void reset() { OnRoomJoined.clear(); }
};

}  // namespace Corvane
