#pragma once
// The server-side handle of a room, given to its game logic: the room's values, leaving
// and destroying, the room's listener table (the players' kind 5 messages) and sends to
// its players. Its sync objects reach it as their SyncServerRoom.
// Thread safety: the thread of the loop the room lives on (loop()): the main thread, or
// its room loop's for a room placed on one (see RoomLoop).

#include "net/client/SyncServerRoom.hpp"
#include "net/server/detail/PlayerChannel.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/OnServerResponse.hpp"
#include "net/shared/ResponseHandler.hpp"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace boost::json {
class value;
}

namespace tp::engine {
class FrameLoop;
}

namespace Corvane {

class RoomInfo;
class RoomLoop;

// The client's room handle (net/client/Room.hpp) has the same name; a program that links
// both sides (the tests, the load tools) would otherwise hold two different classes under
// one name. The inline namespace gives this one symbols of its own and keeps its name.
inline namespace game_server {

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
  // Where the room's logic runs: its routines and timers belong on this loop.
  [[nodiscard]] tp::engine::FrameLoop& loop() const;

  void LeaveRoom(const std::string& playerId);
  void DestroyRoom();

  void AddResponseListener(const std::string& type, OnServerResponse func) override;
  void AddPermanentResponseListener(const std::string& type, OnServerResponse func);
  void RemoveListener(const std::string& type) override;
  void RemoveAllListener();
  void SetUnhandledListener(UnhandledListener listener) { unhandled_ = std::move(listener); }

  // Kind 5 frame (room id, text) to one registered player / to every player of the room /
  // to every player but `except` (the others of one player's move). A send to several
  // players builds the frame once and every recipient's write takes the same bytes.
  void SendDataTo(const std::string& PlayerID, const std::string& Data,
                  ConnectionProtocols protocol = ConnectionProtocols::TCP);
  void SendDataToAll(const std::string& Data, ConnectionProtocols protocol = ConnectionProtocols::TCP) override;
  void SendDataToAllExcept(const std::string& except, const std::string& Data,
                           ConnectionProtocols protocol = ConnectionProtocols::TCP);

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

  // The room is a room loop's copy (its logic runs there): sends go over its players'
  // channels, and leaving, destroying and opening are asked of the main thread.
  void placeOnLoop(RoomLoop& loop) { loop_ = &loop; }
  // How the room reaches a joined player: set when he joins or connects again (on the main
  // thread only his slot is used), dropped when he leaves or his connection goes. A player
  // without one is not sent to; the sends never look him up among the registrations.
  void setPlayerChannel(const std::string& player, const detail::PlayerChannel& channel);
  void dropPlayerChannel(const std::string& player);
  // Whether the logic destroyed the room itself (it has heard OnDestroyRoom).
  [[nodiscard]] bool destroyedByLogic() const { return destroyedByLogic_; }

 private:
  // One frame to every player of the room but `except` (none when null).
  void sendToPlayers(const std::string& Data, ConnectionProtocols protocol, const std::string* except);
  // A room loop's send of a finished frame to one player: his datagrams and the sends to a
  // stream this loop batches leave from here in the turn's batch.
  void sendFromLoop(const std::string& player, const detail::SharedFrame& frame, ConnectionProtocols protocol);
  // The channel held for `player`, or null.
  [[nodiscard]] const detail::PlayerChannel* channelOf(const std::string& player) const;

  RoomInfo& info_;
  ResponseHandler table_;
  UnhandledListener unhandled_;
  std::string sender_;
  boost::json::value* parsed_ = nullptr;
  RoomLoop* loop_ = nullptr;  // the room loop the room lives on; null: the main thread
  // The joined players' channels: a room has a handful, so a walk beats hashing each id.
  std::vector<std::pair<std::string, detail::PlayerChannel>> channels_;
  bool destroyedByLogic_ = false;
};

}  // namespace game_server

}  // namespace Corvane
