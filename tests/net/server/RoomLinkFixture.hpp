#pragma once
// A game server started with a master's link, for tests of rooms on room loops: the link
// seats players as the master does, and helpers read the numbered chat messages a room
// relays. Used from the test's main thread only.

#include "tests/net/server/ServerFixture.hpp"

#include "net/server/IRoom.hpp"
#include "net/server/IRoomController.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvane::test {

// How many room loops and socket workers a run of a test has.
struct LoopSetup {
  int roomLoops;
  int workerThreads;
};

// "4Loops2Workers": the name of a test run with `info.param`.
std::string loopSetupName(const ::testing::TestParamInfo<LoopSetup>& info);

// A relayed chat message as a listener heard it: who sent it, from which of his
// connections, and its number.
struct Heard {
  std::string sender;
  int connection = 0;
  int n = 0;
};

// A chat message numbered `n`, from the sender's connection `connection`.
std::string numberedChat(int n, int connection = 1);

// Adds the room messages that reached `socket` (a stream or a datagram socket) to `heard`.
void collectHeard(FrameTestClient& socket, std::vector<Heard>& heard);

// A player's own "leave_room" for `roomId`, as he sends it on his stream.
Packet leaveRoomPacket(const std::string& player, const std::string& roomId);

class RoomLinkFixture : public ServerFixture {
 protected:
  void TearDown() override;

  // Starts the server with `setup` and connects the master's link.
  void startWithLink(LoopSetup setup);

  // The master's "join_room" for a player over its link; waits for the game server's answer.
  void seat(const std::string& roomId, const std::string& player);

  // A stream connection registered as `userId`.
  [[nodiscard]] std::unique_ptr<FrameTestClient> connectAs(const std::string& userId);

  std::unique_ptr<FrameTestClient> master;
  std::string masterId;
};

// Room logic that ignores what it is told; a test room overrides what it needs.
class QuietRoom : public IRoom {
 public:
  void OnRoomCreated(game_server::Room& room) override { room_ = &room; }
  void OnRoomJoined(const std::string&) override {}
  void OnLeaveRoom(const std::string&) override {}
  void OnRejoinRoom(const std::string&) override {}
  void OnDestroyRoom() override { room_ = nullptr; }
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return {}; }

 protected:
  game_server::Room* room_ = nullptr;  // null once the room went
};

// Gives every new room a `RoomLogic`, placed on the room loops.
template <class RoomLogic>
class LoopRoomController final : public IRoomController {
 public:
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<RoomLogic>();
  }
  [[nodiscard]] bool roomsOnMainThread() const override { return false; }
};

}  // namespace Corvane::test
