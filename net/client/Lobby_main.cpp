/*
 * Keeps the table of joined rooms and the choice of the active one, both in a single
 * function-local state. A request goes to the master server over TCP, and the answer comes back
 * later through the listener table as "room_success". That answer is checked, the game server it
 * names is connected, and only then is the room stored, made active and announced through
 * GameRooms. A "destroy_room_success" takes a room out again, and the last one to go also closes
 * the game server connections.
 */
#include "net/client/Lobby_main.hpp"

#include "net/client/Client.hpp"
#include "net/client/ClientSendData.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/Room.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/DestroyRoomSucces.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/RoomSuccess.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/SharedVariables.hpp"

#include <exception>

namespace Corvane {

namespace {

// ActiveRooms holds the joined rooms by id. ActiveRoomID and ActiveRoom describe one choice and
// are changed together.
struct Rooms {
  std::string ActiveRoomID;
  std::shared_ptr<Room> ActiveRoom;
  std::map<std::string, std::shared_ptr<Room>> ActiveRooms;
};

Rooms& rooms() {
  static Rooms r;
  return r;
}

// What makes a readable answer unusable: no room to join, or no game server to reach (a port
// outside 1..65535 would be cut to another one by the resolver). Empty when it is usable.
std::string unusableRoomSuccess(const RoomSuccess& success) {
  if (success.room.roomId.empty()) return "the answer names no room";
  if (success.IP.empty()) return "the answer names no game server";
  // Ports 1 and 65535 pass; 0 and 65536 are refused.
  if (success.Port < 1 || success.Port > 65535)
    return "the game server's port " + std::to_string(success.Port) + " is outside 1..65535";
  return {};
}

}  // namespace

// Needed before FindRoom is of use, since the answers reach this class only through these two
// listeners.
void Lobby_main::Initialize() {
  auto& table = CorvaneResponseHandler::instance();
  table.AddPermanentResponseListener("room_success", &Lobby_main::OnRoomSuccess);
  table.AddPermanentResponseListener("destroy_room_success", &Lobby_main::OnDestroySuccess);
}

void Lobby_main::FindRoom(const std::map<std::string, std::string>& parameters, int maxPlayers, int minPlayers,
                          int removePlayerTime, int timeToDestroyRoom) {
  Corvane::FindRoom request;
  request.ConnectionId = Client::MyID();
  request.maxPlayers = maxPlayers;
  request.minPlayers = minPlayers;
  request.removePlayerTime = removePlayerTime;
  request.timeToDestroy = timeToDestroyRoom;
  request.parameters = parameters;
  // Returns without waiting for an answer; OnRoomSuccess does the rest when one arrives.
  ClientSendData::sendCorvaneJson(ServerExtensions::ToJson(request), ConnectionProtocols::TCP, Client::masterAddress());
}

void Lobby_main::OnRoomSuccess(const std::string& rawJson) {
  RoomSuccess success;
  try {
    success = ServerExtensions::FromJson<RoomSuccess>(rawJson);
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Room Success not readable :: ") + e.what());
    return;
  }
  // Checked before anything is connected or stored, so a refused answer leaves the rooms and
  // connections as they were.
  if (const std::string wrong = unusableRoomSuccess(success); !wrong.empty()) {
    NetLog::Error("Room Success not readable :: " + wrong);
    return;
  }
  NetLog::Log("Room Success Received 1");
  std::vector<ConnectionProtocols> protocols{ConnectionProtocols::TCP};
  if (SharedVariables::isUDP()) protocols.push_back(ConnectionProtocols::UDP);
  // Does nothing when that address is already in the connection table, so a second room on the
  // same game server shares the first one's connection.
  NetworkChecker::ConnectMultiple(success.IP, success.Port, protocols, false, NetworkChecker::ServerID());
  NetLog::Log("Room Success Received 2");
  auto room = std::make_shared<Room>(success.room.roomId, success.room.parameters, success.room.players,
                                     success.IP + ":" + std::to_string(success.Port));
  auto& r = rooms();
  r.ActiveRoomID = room->roomId;
  r.ActiveRoom = room;
  // A repeated answer for the same room id replaces the earlier Room object; holders of the old
  // shared pointer keep the old one.
  r.ActiveRooms[room->roomId] = room;
  GameRooms::raiseRoomJoined(room);
}

void Lobby_main::OnDestroySuccess(const std::string& rawJson) {
  const auto destroyed = ServerExtensions::FromJson<DestroyRoomSucces>(rawJson);
  auto& r = rooms();
  // A message for another player, or for a room not in the table, is ignored. A repeated message
  // therefore stops here and does not disconnect anything.
  if (destroyed.playerID != NetworkChecker::ServerID() || r.ActiveRooms.count(destroyed.roomID) == 0) return;
  r.ActiveRooms.erase(destroyed.roomID);
  // With two rooms joined, destroying one leaves the connections up; destroying the second empties
  // the table and goes on to disconnect.
  if (!r.ActiveRooms.empty()) return;
  NetworkChecker::DisconnectGameServerConnection();
  r.ActiveRoomID.clear();
  r.ActiveRoom.reset();
}

void Lobby_main::SetRoomAsActive(const std::string& roomId) {
  auto& r = rooms();
  auto it = r.ActiveRooms.find(roomId);
  // An unknown id leaves the current active room in place.
  if (it == r.ActiveRooms.end()) return;
  r.ActiveRoomID = roomId;
  r.ActiveRoom = it->second;
}

const std::string& Lobby_main::ActiveRoomID() { return rooms().ActiveRoomID; }
std::shared_ptr<Room> Lobby_main::ActiveRoom() { return rooms().ActiveRoom; }

std::shared_ptr<Room> Lobby_main::GetRoom(const std::string& roomId) {
  auto& all = rooms().ActiveRooms;
  auto it = all.find(roomId);
  // Gives null for a room that was not joined or has been destroyed.
  return it == all.end() ? nullptr : it->second;
}

std::size_t Lobby_main::ActiveRoomsCount() { return rooms().ActiveRooms.size(); }

std::vector<std::shared_ptr<Room>> Lobby_main::ActiveRooms() {
  std::vector<std::shared_ptr<Room>> out;
  // Copied out in order of room id, not of joining, so the caller may change the table while
  // walking the result.
  for (const auto& [id, room] : rooms().ActiveRooms) out.push_back(room);
  return out;
}

void Lobby_main::reset() { rooms() = Rooms{}; }

}  // namespace Corvane
