// Seated players' room datagrams on room loops, on real loopback sockets: they go from the
// datagram socket's receive side straight to the room's loop (relayed while the main thread
// does nothing), in order across the switch, through the main thread for a room on another
// loop, only from the address the slot has (a replaced one, a stranger's), not after the
// player left or his connection went, and they keep the slot alive.

#include "tests/net/server/ServerFixture.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/ClientInstanceUDP.hpp"
#include "net/server/MatchMaking.hpp"
#include "net/server/RelayRoom.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfoFields.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/SharedVariables.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Corvane::test {
namespace {

struct LoopSetup {
  int roomLoops;
  int workerThreads;
};

// A relayed room message as a listener heard it.
struct Heard {
  std::string sender;
  int connection = 0;
  int n = 0;
};

class RoomLoopsUdpTest : public ServerFixture, public ::testing::WithParamInterface<LoopSetup> {
 protected:
  // A registered player: his stream (he hears his rooms over it) and, once attached, his
  // datagram socket.
  struct Player {
    std::string id;
    std::unique_ptr<FrameTestClient> stream;
    std::unique_ptr<FrameTestClient> udp;
    std::int32_t slot = 0;
    std::string udpKey;
    std::vector<Heard> heard;
  };

  void SetUp() override {
    SharedVariables::setManagerSwitches(SharedVariables::isWebSocket(), /*useUDP=*/true);
    ServerOptions options;
    options.roomLoops = GetParam().roomLoops;
    options.workerThreads = GetParam().workerThreads;
    startServerWith(64, options);
    master = connectTcp();
    masterId = handshake(*master, std::string("GS-link_") + kLinkSecret);
    MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
  }

  void TearDown() override {
    ServerFixture::TearDown();
    MatchMaking::SetRoomController(nullptr);
  }

  // The master's "join_room" for a player over its link; waits for the game server's answer.
  void seat(const std::string& roomId, const std::string& player) {
    FindRoom request;
    request.ConnectionId = player;
    request.maxPlayers = 6;
    request.minPlayers = 1;
    request.removePlayerTime = 5;
    request.timeToDestroy = 600;
    RoomInfoRecord room;
    room.roomId = roomId;
    room.ServerID = masterId;
    RoomData data;
    data.roomInfo = tp::json::toJson(room);
    data.playerData = tp::json::toJson(request);
    Packet join(4);
    join.Write(tp::json::toJson(data));
    master->send(join);
    ASSERT_TRUE(waitForLayerMessage(*master, "player_joined"));
  }

  Player connect(const std::string& id) {
    Player player;
    player.id = id;
    player.stream = connectTcp();
    handshake(*player.stream, id, &player.slot, &player.udpKey);
    return player;
  }

  // Sends the hello from a new datagram socket; with `waitForAnswer`, until the server
  // greeted it (the address is the slot's then).
  void attachUdp(Player& player, bool waitForAnswer = true) {
    player.udp = connectUdp();
    player.udp->sendUdpHello(player.id + "_" + player.udpKey);
    if (waitForAnswer) {
      ASSERT_TRUE(waitFor(*player.udp, 3));
    }
  }

  static std::string numbered(int n, int connection) {
    return R"({"type":"chat","n":)" + std::to_string(n) + R"(,"c":)" + std::to_string(connection) + "}";
  }

  // Room messages n = from..to-1 as datagrams of `slot` from `socket`.
  static void sendNumbered(FrameTestClient& socket, std::int32_t slot, const std::string& roomId, int from, int to,
                           int connection = 1) {
    for (int n = from; n < to; ++n) {
      Packet message(5);
      message.Write(roomId);
      message.Write(numbered(n, connection));
      socket.send(message, slot);
    }
  }

  static void collect(Player& listener) {
    listener.stream->poll();
    while (auto frame = listener.stream->take(5)) {
      Packet payload = frame->payload();
      (void)payload.ReadString();
      const auto value = boost::json::parse(payload.ReadString()).as_object();
      listener.heard.push_back(Heard{std::string(value.at("ConnectionId").as_string()),
                                     static_cast<int>(value.at("c").as_int64()),
                                     static_cast<int>(value.at("n").as_int64())});
    }
  }

  // Pumps until `listener` heard `count` messages in all.
  bool hearsAtLeast(Player& listener, std::size_t count) {
    return pumpUntil([&] {
      collect(listener);
      return listener.heard.size() >= count;
    });
  }

  // The messages of (sender, connection) that `listener` heard are 0, 1, 2... with no gap;
  // returns how many.
  static int gaplessFromZero(const Player& listener, const std::string& sender, int connection) {
    int next = 0;
    for (const Heard& h : listener.heard) {
      if (h.sender != sender || h.connection != connection) continue;
      EXPECT_EQ(h.n, next) << listener.id << " heard " << sender << "'s messages out of order or with a gap";
      next = h.n + 1;
    }
    return next;
  }

  std::unique_ptr<FrameTestClient> master;
  std::string masterId;
};

// Alice's datagram socket sends its hello and, without waiting for an answer, a stream of
// room datagrams while the main thread handles the hello (a thread of its own sends them):
// the first ones reach the main thread, which forwards them, the later ones go straight to
// the loop once her address is seated there. Every one is heard, in the order sent.
TEST_P(RoomLoopsUdpTest, RoomDatagramsBehindTheHelloAreHeardInOrderAcrossTheSwitch) {
  constexpr int kMessages = 300;
  constexpr std::size_t kInFlight = 64;  // unheard at most, so a slow receiver's socket buffer holds them
  seat("101R1", "alice");
  seat("101R1", "bob");
  Player bob = connect("bob");
  Player alice = connect("alice");
  alice.udp = connectUdp();
  std::atomic<std::size_t> heard{0};
  std::atomic<bool> stop{false};
  std::thread sender([&] {  // the only user of alice.udp until it is joined
    alice.udp->sendUdpHello("alice_" + alice.udpKey);
    for (int n = 0; n < kMessages && !stop; ++n) {
      while (static_cast<std::size_t>(n) >= heard + kInFlight && !stop) std::this_thread::yield();
      sendNumbered(*alice.udp, alice.slot, "101R1", n, n + 1);
    }
  });
  const bool heardAll = pumpUntil([&] {
    collect(bob);
    heard = bob.heard.size();
    return bob.heard.size() >= kMessages;
  });
  stop = true;
  sender.join();
  ASSERT_TRUE(heardAll) << bob.heard.size() << " heard";
  EXPECT_EQ(gaplessFromZero(bob, "alice", 1), kMessages);
  EXPECT_EQ(bob.heard.size(), static_cast<std::size_t>(kMessages));
}

// With room loops and socket workers (neither the rooms nor the sockets on the main thread).
class RoomLoopsUdpOffTheMainThreadTest : public RoomLoopsUdpTest {};

// Once the switch is complete, a seated player's room datagrams are relayed by his room's
// loop alone: the main thread, doing nothing meanwhile, is not on their way.
TEST_P(RoomLoopsUdpOffTheMainThreadTest, ASeatedPlayersRoomDatagramsAreRelayedWhileTheMainThreadDoesNothing) {
  Player bob = connect("bob");
  Player alice = connect("alice");
  attachUdp(alice);
  seat("201R1", "bob");
  seat("201R1", "alice");  // already attached: her address moves with her stream
  sendNumbered(*alice.udp, alice.slot, "201R1", 0, 1);
  ASSERT_TRUE(hearsAtLeast(bob, 1));  // the loop heard the switch marker
  sendNumbered(*alice.udp, alice.slot, "201R1", 1, 30);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (bob.heard.size() < 30 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // real I/O on other threads
    collect(bob);
  }
  EXPECT_EQ(bob.heard.size(), 30u);
  EXPECT_EQ(gaplessFromZero(bob, "alice", 1), 30);
}

// Ann plays in two rooms on different loops: her address is seated on the first one's loop,
// and her datagrams for the second go from there through the main thread to its own loop.
// Each room hears only its own messages, each in her order.
TEST_P(RoomLoopsUdpTest, ADatagramForARoomOnAnotherLoopIsHeardThereInOrder) {
  seat("301R1", "ann");
  seat("301R1", "bea");
  seat("302R1", "ann");
  seat("302R1", "cid");
  Player bea = connect("bea");
  Player cid = connect("cid");
  Player ann = connect("ann");
  attachUdp(ann);
  for (int from = 0; from < 120; from += 20) {
    for (int n = from; n < from + 20; ++n) {
      sendNumbered(*ann.udp, ann.slot, "301R1", n, n + 1, 1);
      sendNumbered(*ann.udp, ann.slot, "302R1", n, n + 1, 2);
    }
    ASSERT_TRUE(pumpUntil([&] {
      collect(bea);
      collect(cid);
      return bea.heard.size() >= static_cast<std::size_t>(from) + 20 &&
             cid.heard.size() >= static_cast<std::size_t>(from) + 20;
    }));
  }
  EXPECT_EQ(gaplessFromZero(bea, "ann", 1), 120);
  EXPECT_EQ(gaplessFromZero(cid, "ann", 2), 120);
  EXPECT_EQ(bea.heard.size(), 120u) << "a message for the other room";
  EXPECT_EQ(cid.heard.size(), 120u) << "a message for the other room";
}

// Alice's datagrams come from a new address in the middle (a new socket, the same key):
// what the old one sent before the new hello is heard, then all of the new one's in order;
// nothing the old address sends after that hello, and nothing a stranger sends with her slot.
TEST_P(RoomLoopsUdpTest, AReplacedAddressTakesOverAndTheOldOneAndAStrangerAreNotHeard) {
  seat("401R1", "alice");
  seat("401R1", "bob");
  Player bob = connect("bob");
  Player alice = connect("alice");
  attachUdp(alice);
  auto first = std::move(alice.udp);
  auto stranger = connectUdp();
  sendNumbered(*first, alice.slot, "401R1", 0, 30, 1);
  sendNumbered(*stranger, alice.slot, "401R1", 0, 10, 3);
  attachUdp(alice, /*waitForAnswer=*/false);
  sendNumbered(*alice.udp, alice.slot, "401R1", 0, 30, 2);
  sendNumbered(*first, alice.slot, "401R1", 30, 40, 1);     // behind the new hello: not hers any more
  sendNumbered(*stranger, alice.slot, "401R1", 10, 20, 3);  // never hers
  ASSERT_TRUE(pumpUntil([&] {
    collect(bob);
    return gaplessFromZero(bob, "alice", 2) == 30;
  }));
  sendNumbered(*alice.udp, alice.slot, "401R1", 30, 40, 2);  // after everything above
  ASSERT_TRUE(pumpUntil([&] {
    collect(bob);
    return gaplessFromZero(bob, "alice", 2) == 40;
  }));
  EXPECT_EQ(gaplessFromZero(bob, "alice", 1), 30);
  bool secondStarted = false;
  for (const Heard& h : bob.heard) {
    EXPECT_NE(h.connection, 3) << "the stranger's message " << h.n << " was heard";
    if (h.connection == 2) secondStarted = true;
    if (h.connection == 1) {
      EXPECT_FALSE(secondStarted) << "the old address's message " << h.n << " came after the new";
    }
  }
  EXPECT_EQ(bob.heard.size(), 70u);
}

// Alice's datagrams are on their way when she leaves the room or her stream closes: bob
// hears an unbroken start of them, in order, and none that she sends once the server has
// handled her leaving (bob's own datagram behind them shows they were all read).
enum class Ending { leaves, closes };

TEST_P(RoomLoopsUdpTest, LeavingOrClosingWithDatagramsInFlightDropsTheRestCleanly) {
  for (const Ending ending : {Ending::leaves, Ending::closes}) {
    SCOPED_TRACE(ending == Ending::leaves ? "leaves" : "closes");
    const std::string room = ending == Ending::leaves ? "501R1" : "502R1";
    const std::string aliceId = ending == Ending::leaves ? "alice1" : "alice2";
    const std::string bobId = ending == Ending::leaves ? "bob1" : "bob2";
    seat(room, aliceId);
    seat(room, bobId);
    Player bob = connect(bobId);
    attachUdp(bob);
    Player alice = connect(aliceId);
    attachUdp(alice);
    sendNumbered(*alice.udp, alice.slot, room, 0, 40);
    if (ending == Ending::leaves) {
      Packet leave(4);
      leave.Write(R"({"type":"leave_room","ConnectionId":")" + aliceId + R"(","roomId":")" + room + "\"}");
      alice.stream->send(leave);
    } else {
      alice.stream->close();
    }
    sendNumbered(*alice.udp, alice.slot, room, 40, 60);
    if (ending == Ending::leaves) {
      ASSERT_TRUE(waitForLayerMessage(*master, "leave_room"));
    } else {
      ASSERT_TRUE(pumpUntil([&] { return ServerSockets::GetPlayerSocket(aliceId) == nullptr; }));
    }
    sendNumbered(*alice.udp, alice.slot, room, 100, 120);
    sendNumbered(*bob.udp, bob.slot, room, 0, 1, 9);
    ASSERT_TRUE(pumpUntil([&] {
      collect(bob);
      return gaplessFromZero(bob, bobId, 9) == 1;
    }));
    int drains = 0;
    (void)pumpUntil([&] {  // a few more drains for anything the main thread still held
      collect(bob);
      return ++drains > 20;
    });
    const int heard = gaplessFromZero(bob, aliceId, 1);
    EXPECT_LE(heard, 60);
    for (const Heard& h : bob.heard) EXPECT_LT(h.n, 100) << "a datagram sent after the server handled the end";
  }
}

// A player whose only traffic is room datagrams that go straight to the loop is alive: the
// ghost scan two minutes on does not drop him as silent.
TEST_P(RoomLoopsUdpTest, RoomDatagramsThatGoStraightToTheLoopKeepTheSlotAlive) {
  const double started = clock.now();
  seat("601R1", "alice");
  Player alice = connect("alice");
  attachUdp(alice);
  for (int n = 0; n < 13; ++n) {
    advance(10);
    sendNumbered(*alice.udp, alice.slot, "601R1", n, n + 1);
    ASSERT_TRUE(hearsAtLeast(alice, static_cast<std::size_t>(n) + 1));
  }
  (void)ServerSockets::ScanIfDue();  // unless a datagram through the main thread ran it already
  ASSERT_GE(ServerSockets::LastScanTime(), started + ClientInstance::kSilenceLimit);
  EXPECT_NE(ServerSockets::GetPlayerSocket("alice"), nullptr) << "dropped as silent";
}

std::string setupName(const ::testing::TestParamInfo<LoopSetup>& info) {
  return std::to_string(info.param.roomLoops) + "Loops" + std::to_string(info.param.workerThreads) + "Workers";
}

INSTANTIATE_TEST_SUITE_P(Loops, RoomLoopsUdpOffTheMainThreadTest, ::testing::Values(LoopSetup{4, 2}), setupName);

INSTANTIATE_TEST_SUITE_P(Loops, RoomLoopsUdpTest, ::testing::Values(LoopSetup{1, 2}, LoopSetup{4, 2}, LoopSetup{3, 0}),
                         setupName);

}  // namespace
}  // namespace Corvane::test
