// Seated players' room datagrams on room loops, on real loopback sockets: they go from the
// datagram socket's receive side straight to the room's loop (relayed while the main thread
// does nothing), in order across the switch, through the main thread for a room on another
// loop, only from the address the slot has (a replaced one, a stranger's), not after the
// player left or his connection went, and they keep the slot alive. A room's datagrams to
// its players leave from its loop: while the main thread does nothing, in sendmmsg calls of
// up to 64 a turn, to the address a hello moved a player to (what was on its way included,
// none to the old one after), and to no one who left or whose connection went.

#include "tests/net/server/ServerFixture.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/ClientInstanceUDP.hpp"
#include "net/server/IRoom.hpp"
#include "net/server/IRoomController.hpp"
#include "net/server/MatchMaking.hpp"
#include "net/server/RelayRoom.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomInfoFields.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/SharedVariables.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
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

  static void collect(Player& listener) { collect(*listener.stream, listener.heard); }

  // The room messages that reached `socket` (a stream or a datagram socket).
  static void collect(FrameTestClient& socket, std::vector<Heard>& heard) {
    socket.poll();
    while (auto frame = socket.take(5)) {
      Packet payload = frame->payload();
      (void)payload.ReadString();
      const auto value = boost::json::parse(payload.ReadString()).as_object();
      heard.push_back(Heard{std::string(value.at("ConnectionId").as_string()),
                            static_cast<int>(value.at("c").as_int64()), static_cast<int>(value.at("n").as_int64())});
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
    return gaplessFromZero(listener.heard, sender, connection, listener.id);
  }
  static int gaplessFromZero(const std::vector<Heard>& heard, const std::string& sender, int connection,
                             const std::string& listener) {
    int next = 0;
    for (const Heard& h : heard) {
      if (h.sender != sender || h.connection != connection) continue;
      EXPECT_EQ(h.n, next) << listener << " heard " << sender << "'s messages out of order or with a gap";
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

// Relays every message to all the room's players over UDP, stamped as the relay does; a
// "burst" is answered instead with kBurst datagrams to its sender, all in one handler (one
// turn of the room's loop).
class DatagramRelay final : public IRoom {
 public:
  static constexpr int kBurst = 150;  // 64 + 64 + 22

  void OnRoomCreated(game_server::Room& room) override {
    room_ = &room;
    room.SetUnhandledListener([this](const std::string& type, const std::string& rawJson) {
      if (room_ == nullptr) return;
      if (type == "burst") {
        for (int n = 0; n < kBurst; ++n) {
          room_->SendDataTo(room_->MessageSender(),
                            R"({"type":"chat","ConnectionId":"room","c":7,"n":)" + std::to_string(n) + "}",
                            ConnectionProtocols::UDP);
        }
        return;
      }
      room_->SendDataToAll(RelayRoom::Stamped(rawJson, room_->MessageSender()), ConnectionProtocols::UDP);
    });
  }
  void OnRoomJoined(const std::string&) override {}
  void OnLeaveRoom(const std::string&) override {}
  void OnRejoinRoom(const std::string&) override {}
  void OnDestroyRoom() override { room_ = nullptr; }
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return {}; }

 private:
  game_server::Room* room_ = nullptr;
};

class DatagramRelayController final : public IRoomController {
 public:
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<DatagramRelay>();
  }
  [[nodiscard]] bool roomsOnMainThread() const override { return false; }
};

class RoomLoopsUdpSendTest : public RoomLoopsUdpTest {
 protected:
  void SetUp() override {
    RoomLoopsUdpTest::SetUp();
    MatchMaking::SetRoomController(std::make_shared<DatagramRelayController>());
  }

  // Pumps until the datagrams `player` heard on `socket` number `count`.
  bool hearsOverUdp(FrameTestClient& socket, std::vector<Heard>& heard, std::size_t count) {
    return pumpUntil([&] {
      collect(socket, heard);
      return heard.size() >= count;
    });
  }
};

// With room loops and socket workers (neither the rooms nor the sockets on the main thread).
class RoomLoopsUdpSendOffTheMainThreadTest : public RoomLoopsUdpSendTest {};

// Alice's room datagrams are relayed to Bob over UDP by the room's loop alone: while the
// main thread does nothing, every one reaches him, in order. Alice's address was the
// slot's before she was seated, Bob's came after (his rooms are given it).
TEST_P(RoomLoopsUdpSendOffTheMainThreadTest, ARoomsDatagramsLeaveFromItsLoopWhileTheMainThreadDoesNothing) {
  Player bob = connect("bob");
  Player alice = connect("alice");
  attachUdp(alice);
  seat("701R1", "bob");
  seat("701R1", "alice");
  attachUdp(bob);
  std::vector<Heard> heard;
  sendNumbered(*alice.udp, alice.slot, "701R1", 0, 1);
  ASSERT_TRUE(hearsOverUdp(*bob.udp, heard, 1));  // the loop heard the switch marker
  sendNumbered(*alice.udp, alice.slot, "701R1", 1, 30);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (heard.size() < 30 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // real I/O on other threads
    collect(*bob.udp, heard);
  }
  EXPECT_EQ(heard.size(), 30u);
  EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const Heard& h) { return h.sender == "alice"; }), 30);
}

// What one handler sends in a loop turn leaves together: 150 datagrams in three sendmmsg
// calls, and all of them arrive in the order sent.
TEST_P(RoomLoopsUdpSendTest, ATurnsDatagramsLeaveInSendmmsgCallsOfUpTo64) {
  seat("801R1", "alice");
  Player alice = connect("alice");
  attachUdp(alice);
  std::vector<Heard> heard;
  sendNumbered(*alice.udp, alice.slot, "801R1", 0, 1);
  ASSERT_TRUE(hearsOverUdp(*alice.udp, heard, 1));
  const auto before = ServerSockets::udpListener()->batchedSends();
  Packet burst(5);
  burst.Write(std::string("801R1"));
  burst.Write(std::string(R"({"type":"burst"})"));
  alice.udp->send(burst, alice.slot);
  ASSERT_TRUE(hearsOverUdp(*alice.udp, heard, 1 + DatagramRelay::kBurst)) << heard.size() << " heard";
  const auto after = ServerSockets::udpListener()->batchedSends();
  EXPECT_EQ(after.systemCalls - before.systemCalls, 3u);
  EXPECT_EQ(after.datagrams - before.datagrams, static_cast<std::uint64_t>(DatagramRelay::kBurst));
  heard.erase(heard.begin());
  for (int n = 0; n < DatagramRelay::kBurst; ++n) EXPECT_EQ(heard[static_cast<std::size_t>(n)].n, n);
}

// Bob's address moves (a hello from a new socket) while Alice's messages are relayed to him
// over UDP: nothing is lost, the old socket hears an unbroken start and the new one the
// rest, and once the new one has its welcome (sent after the server moved him) the old one
// hears nothing more.
TEST_P(RoomLoopsUdpSendTest, AMovedAddressGetsWhatWasOnItsWayAndTheOldOneNothingAfterTheMove) {
  constexpr int kMessages = 300;
  constexpr std::size_t kInFlight = 32;
  seat("901R1", "alice");
  seat("901R1", "bob");
  Player bob = connect("bob");
  Player alice = connect("alice");
  attachUdp(bob);
  attachUdp(alice);
  auto old = std::move(bob.udp);
  std::vector<Heard> oldHeard;
  std::vector<Heard> newHeard;
  std::atomic<std::size_t> heard{0};
  std::atomic<bool> stop{false};
  std::thread sender([&] {  // the only user of alice.udp until it is joined
    for (int n = 0; n < kMessages && !stop; ++n) {
      while (static_cast<std::size_t>(n) >= heard + kInFlight && !stop) std::this_thread::yield();
      sendNumbered(*alice.udp, alice.slot, "901R1", n, n + 1);
    }
  });
  auto hearSoFar = [&] {
    collect(*old, oldHeard);
    if (bob.udp) collect(*bob.udp, newHeard);
    heard = oldHeard.size() + newHeard.size();
  };
  bool moved = pumpUntil([&] {
    hearSoFar();
    return heard >= kMessages / 3;
  });
  std::size_t oldBeforeTheMove = 0;
  if (moved) {
    bob.udp = connectUdp();
    bob.udp->sendUdpHello("bob_" + bob.udpKey);
    moved = pumpUntil([&] {
      hearSoFar();
      return bob.udp->count(1) > 0;  // the welcome: the server has moved him
    });
    collect(*old, oldHeard);
    oldBeforeTheMove = oldHeard.size();
  }
  const bool heardAll = moved && pumpUntil([&] {
                          hearSoFar();
                          return heard >= kMessages;
                        });
  stop = true;
  sender.join();
  ASSERT_TRUE(moved);
  ASSERT_TRUE(heardAll) << oldHeard.size() << " + " << newHeard.size() << " heard";
  collect(*old, oldHeard);
  EXPECT_EQ(oldHeard.size(), oldBeforeTheMove) << "datagrams reached the old address after the server moved him";
  EXPECT_FALSE(newHeard.empty());
  int next = 0;
  for (const auto* part : {&oldHeard, &newHeard}) {
    for (const Heard& h : *part) EXPECT_EQ(h.n, next++) << "lost, repeated or out of order";
  }
  EXPECT_EQ(next, kMessages);
}

// Bob's messages are relayed to Alice over UDP when she leaves the room or her stream
// closes: she hears an unbroken start of them and none that Bob sends once the server has
// handled her end, while Bob goes on hearing all of his.
TEST_P(RoomLoopsUdpSendTest, NoDatagramsReachAPlayerWhoLeftOrWhoseConnectionWent) {
  for (const Ending ending : {Ending::leaves, Ending::closes}) {
    SCOPED_TRACE(ending == Ending::leaves ? "leaves" : "closes");
    const std::string room = ending == Ending::leaves ? "1001R1" : "1002R1";
    const std::string aliceId = ending == Ending::leaves ? "alice1" : "alice2";
    const std::string bobId = ending == Ending::leaves ? "bob1" : "bob2";
    seat(room, aliceId);
    seat(room, bobId);
    Player alice = connect(aliceId);
    attachUdp(alice);
    Player bob = connect(bobId);
    attachUdp(bob);
    std::vector<Heard> aliceHeard;
    std::vector<Heard> bobHeard;
    sendNumbered(*bob.udp, bob.slot, room, 0, 40);
    if (ending == Ending::leaves) {
      Packet leave(4);
      leave.Write(R"({"type":"leave_room","ConnectionId":")" + aliceId + R"(","roomId":")" + room + "\"}");
      alice.stream->send(leave);
    } else {
      alice.stream->close();
    }
    sendNumbered(*bob.udp, bob.slot, room, 40, 60);
    if (ending == Ending::leaves) {
      ASSERT_TRUE(waitForLayerMessage(*master, "leave_room"));
    } else {
      ASSERT_TRUE(pumpUntil([&] { return ServerSockets::GetPlayerSocket(aliceId) == nullptr; }));
    }
    sendNumbered(*bob.udp, bob.slot, room, 100, 120);
    ASSERT_TRUE(hearsOverUdp(*bob.udp, bobHeard, 80)) << bobHeard.size() << " heard";
    collect(*alice.udp, aliceHeard);
    EXPECT_EQ(gaplessFromZero(aliceHeard, bobId, 1, aliceId), static_cast<int>(aliceHeard.size()));
    for (const Heard& h : aliceHeard) EXPECT_LT(h.n, 100) << "a datagram sent after the server handled her end";
  }
}

std::string setupName(const ::testing::TestParamInfo<LoopSetup>& info) {
  return std::to_string(info.param.roomLoops) + "Loops" + std::to_string(info.param.workerThreads) + "Workers";
}

INSTANTIATE_TEST_SUITE_P(Loops, RoomLoopsUdpOffTheMainThreadTest, ::testing::Values(LoopSetup{4, 2}), setupName);

INSTANTIATE_TEST_SUITE_P(Loops, RoomLoopsUdpTest, ::testing::Values(LoopSetup{1, 2}, LoopSetup{4, 2}, LoopSetup{3, 0}),
                         setupName);

INSTANTIATE_TEST_SUITE_P(Loops, RoomLoopsUdpSendOffTheMainThreadTest, ::testing::Values(LoopSetup{4, 2}), setupName);

INSTANTIATE_TEST_SUITE_P(Loops, RoomLoopsUdpSendTest,
                         ::testing::Values(LoopSetup{1, 2}, LoopSetup{4, 2}, LoopSetup{3, 0}), setupName);

}  // namespace
}  // namespace Corvane::test
