#pragma once
// The server-side handle of a room, given to its game logic: the room's values, leaving
// and destroying, the room's listener table (the players' kind 5 messages) and sends to
// its players. Its sync objects reach it as their SyncServerRoom.
// Thread safety: main thread only.

#include "net/client/SyncServerRoom.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/OnServerResponse.hpp"
#include "net/shared/ResponseHandler.hpp"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace boost::json {
class value;
}

namespace Corvane {

class RoomInfo;

class Room final : public SyncServerRoom {
 public:
  // Called for a message type no listener of the room is registered for.
  using UnhandledListener = std::function<void(const std::string& type, const std::string& rawJson)>;

  explicit Room(RoomInfo& info);

  [[nodiscard]] const std::string& roomId() const;
  [[nodiscard]] bool isOpen() const;
  // Changes whether the room accepts new players (a game server tells its master).
  void setIsOpen(bool value);
  [[nodiscard]] const std::map<std::string, std::string>& parameters() const;
  [[nodiscard]] const std::vector<std::string>& players() const;

  void LeaveRoom(const std::string& playerId);
  void DestroyRoom();

  void AddResponseListener(const std::string& type, OnServerResponse func) override;
  void AddPermanentResponseListener(const std::string& type, OnServerResponse func);
  void RemoveListener(const std::string& type) override;
  void RemoveAllListener();
  void SetUnhandledListener(UnhandledListener listener) { unhandled_ = std::move(listener); }

  // Kind 5 frame (room id, text) to one registered player / to every player of the room.
  void SendDataTo(const std::string& PlayerID, const std::string& Data,
                  ConnectionProtocols protocol = ConnectionProtocols::TCP);
  void SendDataToAll(const std::string& Data, ConnectionProtocols protocol = ConnectionProtocols::TCP) override;

  // The connection id registered for the slot that sent the message being handled: the
  // sender as the server knows it, whatever the text says. Empty outside a dispatch.
  [[nodiscard]] const std::string& MessageSender() const { return sender_; }
  // The message being dispatched as the server parsed it (the room logic may change it, as
  // the relay does to stamp the sender), or null: outside a dispatch, or none was given.
  [[nodiscard]] boost::json::value* MessageValue() const { return parsed_; }
  // Hands one player message to the room's listeners (the server's kind 5 handler), with
  // the value the server parsed from rawJson when it has one.
  void Dispatch(const std::string& type, const std::string& rawJson, const std::string& sender,
                boost::json::value* parsed = nullptr);

 private:
  RoomInfo& info_;
  ResponseHandler table_;
  UnhandledListener unhandled_;
  std::string sender_;
  boost::json::value* parsed_ = nullptr;
};

}  // namespace Corvane
