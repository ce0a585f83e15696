/*
 * Passes the application's room calls straight on to Lobby_main, which holds the joined rooms, and
 * raises the joined event in the other direction.
 */
#include "net/client/GameRooms.hpp"

#include "net/client/Client.hpp"
#include "net/client/Lobby_main.hpp"
#include "net/client/Room.hpp"

namespace Corvane {

void GameRooms::FindRoom(const std::map<std::string, std::string>& parameters, int maxPlayers, int minPlayers,
                         int removePlayerTime, int timeToDestroyRoom) {
  Lobby_main::FindRoom(parameters, maxPlayers, minPlayers, removePlayerTime, timeToDestroyRoom);
}

std::shared_ptr<Room> GameRooms::GetActiveRoom() { return Lobby_main::ActiveRoom(); }
std::shared_ptr<Room> GameRooms::GetRoom(const std::string& _roomId) { return Lobby_main::GetRoom(_roomId); }
std::size_t GameRooms::GetActiveRoomsCount() { return Lobby_main::ActiveRoomsCount(); }
void GameRooms::SetRoomsAsActive(const std::string& _roomId) { Lobby_main::SetRoomAsActive(_roomId); }
std::vector<std::shared_ptr<Room>> GameRooms::GetAllActiveRooms() { return Lobby_main::ActiveRooms(); }

// Lobby_main::OnRoomSuccess calls this last, once the room is stored and active, so a listener can
// already reach it through GetRoom or GetActiveRoom.
void GameRooms::raiseRoomJoined(const std::shared_ptr<Room>& room) {
  Client::raiseGuarded([&] { OnRoomJoined.invoke(room); });
}

}  // namespace Corvane
