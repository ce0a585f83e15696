#pragma once
// The client's handle of one joined room: sends room messages to the game server hosting
// it (the one its room_success named; several tables may sit on several game servers) and
// holds the room's listener table.
// Thread safety: main thread only.

#include "net/client/ClientSendData.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/ResponseHandler.hpp"

#include <map>
#include <string>
#include <vector>

namespace Corvane {

// The game server has a room handle of the same name (net/server/Room.hpp); each lives in an
// inline namespace of its own so that a program linking both holds two distinct classes.
inline namespace game_client {

class Room {
 public:
  // `gameServerAddress` is "host:port" of the game server hosting the room; empty: the most
  // recent game server.
  Room(std::string roomId, std::map<std::string, std::string> parameters, std::vector<std::string> players,
       std::string gameServerAddress = {})
      : roomId(std::move(roomId)),
        parameters(std::move(parameters)),
        players(std::move(players)),
        gameServerAddress(std::move(gameServerAddress)) {}
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  // Kind 5 with this room's id to the room's game server.
  void sendData(const std::string& Json, ConnectionProtocols protocol);
  template <class T>
    requires(!std::is_convertible_v<T, std::string>)
  void sendData(const T& obj, ConnectionProtocols protocol) { sendData(ServerExtensions::ToJson(obj), protocol); }

  void AddResponseListener(const std::string& type, OnServerResponse func) {
    _responsehandler.AddResponseListener(type, std::move(func));
  }
  void AddPermanentResponseListener(const std::string& type, OnServerResponse func) {
    _responsehandler.AddPermanentResponseListener(type, std::move(func));
  }
  void RemoveListener(const std::string& type) { _responsehandler.RemoveListener(type); }
  void RemoveAllListener() { _responsehandler.RemoveAllListener(); }

  // Sends "leave_room" (kind 4, TCP) to the room's game server; the room stays joined until
  // the master server confirms with "destroy_room_success".
  void LeaveRoom();

  [[nodiscard]] ResponseHandler& responseHandler() { return _responsehandler; }

  const std::string roomId;
  const std::map<std::string, std::string> parameters;
  const std::vector<std::string> players;
  const std::string gameServerAddress;

 private:
  // Where this room's frames go: its own game server, else the most recent one.
  [[nodiscard]] std::string serverAddress() const;

  ResponseHandler _responsehandler;
};

}  // namespace game_client

}  // namespace Corvane
