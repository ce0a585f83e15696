#pragma once
// Room logic that relays every message of a player to all players of the room (the sender
// included), with "ConnectionId" set to the sender the server registered for the sending
// connection. A game server runs it until a real game is plugged in; tests and the load
// benchmark use it.
// Thread safety: the room's loop only (any room loop, or the main thread).

#include "net/server/IRoom.hpp"
#include "net/server/IRoomController.hpp"

namespace boost::json {
class value;
}

namespace Corvane {

class RelayRoom final : public IRoom {
 public:
  void OnRoomCreated(game_server::Room& room) override;
  void OnRoomJoined(const std::string&) override {}
  void OnLeaveRoom(const std::string&) override {}
  void OnRejoinRoom(const std::string&) override {}
  void OnDestroyRoom() override { room_ = nullptr; }
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return {}; }

  // The text relayed for one message: the same object with "ConnectionId" = sender.
  [[nodiscard]] static std::string Stamped(const std::string& rawJson, const std::string& sender);
  // The same for a message the server parsed already: stamps `parsed` and writes it out.
  [[nodiscard]] static std::string Stamped(boost::json::value& parsed, const std::string& rawJson,
                                           const std::string& sender);

 private:
  game_server::Room* room_ = nullptr;
};

// Gives every new room a RelayRoom.
class RelayRoomController final : public IRoomController {
 public:
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<RelayRoom>();
  }
  [[nodiscard]] bool roomsOnMainThread() const override { return false; }
};

}  // namespace Corvane
