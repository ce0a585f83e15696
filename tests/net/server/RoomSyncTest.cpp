// A game server's room with a sync object, on real loopback sockets: the room hands the
// object its room when it is made, a player's update reaches the object, and the object's
// view goes to the room's players over UDP.

#include "tests/net/server/ServerFixture.hpp"

#include "net/client/CorvaneManager.hpp"
#include "net/client/CorvaneSyncObj.hpp"
#include "net/client/CorvaneSyncObjGroup.hpp"
#include "net/server/CorvaneServerBinding.hpp"
#include "net/server/MatchMaking.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomSyncTarget.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/PlayerTransformUpdate.hpp"
#include "net/shared/ServerExtensions.hpp"

#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

namespace Corvane::test {
namespace {

// Room logic whose one tracked object is the "ball" of the group it is given.
class BallRoom final : public IRoom {
 public:
  // The reference is kept for the room's whole life, so the group passed in must outlive the room.
  explicit BallRoom(CorvaneSyncObjGroup& group) : group_(group) {}
  void OnRoomCreated(game_server::Room&) override {}
  void OnRoomJoined(const std::string&) override {}
  void OnLeaveRoom(const std::string&) override {}
  void OnRejoinRoom(const std::string&) override {}
  void OnDestroyRoom() override {}
  // The targets are built from the group on each call, so the ball has to be in the group before
  // the room asks for them; SetUp adds it before the server starts.
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return RoomSyncTarget::of(group_); }

 private:
  CorvaneSyncObjGroup& group_;
};

// Whatever the map holds, each call makes a new BallRoom over the same group, so two rooms would
// share one ball.
class BallRoomController final : public IRoomController {
 public:
  explicit BallRoomController(CorvaneSyncObjGroup& group) : group_(group) {}
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<BallRoom>(group_);
  }

 private:
  CorvaneSyncObjGroup& group_;
};

class RoomSyncTest : public ServerFixture {
 protected:
  // The order matters: the group must exist before the controller can refer to it, and the
  // controller must be in place before the server can take a join_room.
  void SetUp() override {
    CorvaneServerBinding::attach();
    objects.build([&] {
      auto& manager = objects.createObject("Corvane").addComponent<CorvaneManager>();
      manager.TYPE = BuildType::isServer;
      tick = &manager;
      auto& room = objects.createObject("Room");
      group = &room.addComponent<CorvaneSyncObjGroup>();
      ball = &room.addChild("Ball").addComponent<CorvaneSyncObj>();
      // The update's type in the test, on_interpolate_ball, ends in this id, so the two have to
      // change together.
      ball->ObjectID = "ball";
      ball->SyncOnserver = true;
      ball->SyncWithInRoom = true;
      group->Add(*ball);
    });
    objectRunner.frames(1);
    MatchMaking::SetRoomController(std::make_shared<BallRoomController>(*group));
    startServer(8, "G", /*udp=*/true);
  }

  // The server goes down first, while the world and its components are still alive: they are
  // members of the fixture and are destroyed only after TearDown.
  void TearDown() override {
    ServerFixture::TearDown();
    CorvaneServerBinding::reset();
    CorvaneManager::reset();
  }

  // The master's "join_room" for a player, sent over a master link.
  void join(const std::string& player) {
    auto master = connectTcp();
    const std::string masterId = handshake(*master, std::string("GS-link_") + kLinkSecret);
    FindRoom request;
    request.ConnectionId = player;
    request.maxPlayers = 6;
    request.removePlayerTime = 5;
    RoomInfoRecord room;
    room.roomId = "101R1";
    room.ServerID = masterId;
    RoomData data;
    data.type = "join_room";
    data.roomInfo = tp::json::toJson(room);
    data.playerData = tp::json::toJson(request);
    Packet packet(4);
    packet.Write(tp::json::toJson(data));
    master->send(packet);
    // Once the master hears this the server has handled the join, so the caller can go on to send
    // messages for the room.
    ASSERT_TRUE(waitForLayerMessage(*master, "player_joined"));
    // Moved into the fixture because the local pointer would destroy the client when join returns.
    masterLink = std::move(master);
  }

  // Declared before the world and the runner because both are constructed from it. It is separate
  // from the fixture's clock, so pumping the server gives the ball no frames.
  tp::engine::VirtualClock objectClock;
  tp::engine::World objects{objectClock};
  tp::engine::VirtualRunner objectRunner{objects.loop(), objectClock};
  CorvaneManager* tick = nullptr;
  CorvaneSyncObjGroup* group = nullptr;
  CorvaneSyncObj* ball = nullptr;
  std::unique_ptr<FrameTestClient> masterLink;
};

TEST_F(RoomSyncTest, ThePlayersUpdateMovesTheRoomsObjectAndItsViewGoesToThePlayersOverUdp) {
  join("alice");
  auto alice = connectTcp();
  std::int32_t slot = 0;
  std::string udpKey;
  handshake(*alice, "alice", &slot, &udpKey);
  auto aliceUdp = connectUdp();
  aliceUdp->sendUdpHello("alice_" + udpKey);
  ASSERT_TRUE(waitFor(*aliceUdp, 3));

  // The update is for tick 41 while the server stands at 40, so it is first seen waiting in the
  // ball's buffer; the tick moves to 41 below, before the objects get their frames.
  tick->setServerTick(40);
  PlayerTransformUpdate update;
  update.type = "on_interpolate_ball";
  update.Tick = 41;
  update.Position = {250, 80, 0};
  update.Scale = {1, 1, 1};
  Packet message(5);
  message.Write("101R1");
  message.Write(ServerExtensions::ToJson(update));
  alice->send(message);
  ASSERT_TRUE(pumpUntil([&] { return ball->bufferedUpdateCount() == 1; })) << "the room's table reached the ball";

  tick->setServerTick(41);
  objectRunner.advance(0.2);
  EXPECT_FLOAT_EQ(ball->gameObject().transform().position().x, 250);

  std::optional<ReceivedFrame> view;
  // Frames are scanned in place, not taken, so each pass starts again from the first one. The
  // check for x == 250 skips views sent before the ball had moved.
  ASSERT_TRUE(pumpUntil([&] {
    aliceUdp->poll();
    for (auto& frame : aliceUdp->frames) {
      if (frame.kind != 5) continue;
      Packet p = frame.payload();
      // Reads consume the packet, so the room id must come off before the JSON, in the order alice
      // wrote them.
      if (p.ReadString() != "101R1") continue;
      const auto sent = ServerExtensions::FromJson<PlayerTransformUpdate>(p.ReadString());
      if (sent.type == "on_interpolate_ball" && sent.Position.x == 250) return true;
    }
    return false;
  })) << "the server's view of the ball, as a room message over UDP";
}

}  // namespace
}  // namespace Corvane::test
