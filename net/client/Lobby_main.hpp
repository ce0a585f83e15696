#pragma once
// Turns a room request into a joined room: sends "find_room" to the master server, takes
// "room_success", connects to the game server hosting the room and keeps the joined rooms.
// Thread safety: main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

inline namespace game_client {
class Room;  // net/client/Room.hpp
}  // namespace game_client

class Lobby_main {
 public:
  // Registers the permanent "room_success" and "destroy_room_success" listeners.
  static void Initialize();
  static void FindRoom(const std::map<std::string, std::string>& parameters, int maxPlayers, int minPlayers,
                       int removePlayerTime, int timeToDestroyRoom);
  static void OnRoomSuccess(const std::string& rawJson);
  static void OnDestroySuccess(const std::string& rawJson);
  static void SetRoomAsActive(const std::string& roomId);

  [[nodiscard]] static const std::string& ActiveRoomID();
  [[nodiscard]] static std::shared_ptr<Room> ActiveRoom();
  [[nodiscard]] static std::shared_ptr<Room> GetRoom(const std::string& roomId);
  [[nodiscard]] static std::size_t ActiveRoomsCount();
  [[nodiscard]] static std::vector<std::shared_ptr<Room>> ActiveRooms();

  static void reset();
};

}  // namespace Corvane
