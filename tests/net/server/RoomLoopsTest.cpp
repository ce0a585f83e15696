// Rooms on room loops, on real loopback sockets: relays in order across a player's switch
// to his room's loop (frames in the same read as his registration, a burst in flight when
// he is seated, a connection replaced mid-stream), a leaving player's goodbye from the
// logic, the rooms' logic on their own loop's thread, and leaving, destroying and shutting
// down with rooms on other threads.

#include "tests/net/server/ServerFixture.hpp"

#include "net/server/MatchMaking.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RelayRoom.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomLoops.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/FindRoom.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/core/Waits.hpp"

#include <boost/json.hpp>
#include <gmock/gmock.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace Corvane::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

struct LoopSetup {
  int roomLoops;
  int workerThreads;
};

class RoomLoopsFixture : public ServerFixture {
 protected:
  void TearDown() override {
    ServerFixture::TearDown();
    MatchMaking::SetRoomController(nullptr);
  }

  void start(LoopSetup setup) {
    ServerOptions options;
    options.roomLoops = setup.roomLoops;
    options.workerThreads = setup.workerThreads;
    startServerWith(64, options);
    master = connectTcp();
    masterId = handshake(*master, std::string("GS-link_") + kLinkSecret);
  }

  // The master's "join_room" for a player over its link; waits for the game server's answer.
  void seat(const std::string& roomId, const std::string& player) {
    FindRoom request;
    request.ConnectionId = player;
    request.maxPlayers = 6;
    request.minPlayers = 1;
    request.removePlayerTime = 5;
    request.timeToDestroy = 600;  // a room left empty stays while a test runs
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

  static std::vector<std::uint8_t> frameBytes(Packet& packet) {
    packet.WriteLength();
    const auto bytes = packet.ToArray();
    return {bytes.begin(), bytes.end()};
  }

  static Packet roomMessage(const std::string& roomId, const std::string& json) {
    Packet packet(5);
    packet.Write(roomId);
    packet.Write(json);
    return packet;
  }

  static std::string numbered(int n, int connection = 1) {
    return R"({"type":"chat","n":)" + std::to_string(n) + R"(,"c":)" + std::to_string(connection) + "}";
  }

  // Answers the welcome with `userId` and, in the same write, `count` numbered room messages.
  void registerWithBurst(FrameTestClient& client, const std::string& userId, const std::string& roomId, int count,
                         int connection = 1) {
    const auto welcome = waitFor(client, 1);
    ASSERT_TRUE(welcome);
    Packet greeting = welcome->payload();
    (void)greeting.ReadString();
    Packet reply(1);
    reply.Write(greeting.ReadInt());
    reply.Write(userId);
    std::vector<std::uint8_t> bytes = frameBytes(reply);
    for (int n = 0; n < count; ++n) {
      Packet message = roomMessage(roomId, numbered(n, connection));
      const auto frame = frameBytes(message);
      bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    client.sendRaw(bytes);
  }

  void sendNumbered(FrameTestClient& client, const std::string& roomId, int from, int to, int connection = 1) {
    for (int n = from; n < to; ++n) {
      Packet message = roomMessage(roomId, numbered(n, connection));
      client.send(message);
    }
  }

  // The relayed messages a client received so far: (sender, connection, n) in arrival order.
  struct Heard {
    std::string sender;
    int connection = 0;
    int n = 0;
  };
  static void collect(FrameTestClient& client, std::vector<Heard>& heard) {
    client.poll();
    while (auto frame = client.take(5)) {
      Packet payload = frame->payload();
      (void)payload.ReadString();
      const auto value = boost::json::parse(payload.ReadString()).as_object();
      heard.push_back(Heard{std::string(value.at("ConnectionId").as_string()),
                            static_cast<int>(value.at("c").as_int64()), static_cast<int>(value.at("n").as_int64())});
    }
  }

  std::unique_ptr<FrameTestClient> master;
  std::string masterId;
};

class RoomLoopsRelayTest : public RoomLoopsFixture, public ::testing::WithParamInterface<LoopSetup> {};

// Four rooms of three players, seated before they connect. The third of each room sends
// 150 messages: the first 50 in the same write as his registration, the rest at once
// behind them; then the other two send theirs. Every player hears every message of his
// room, and each sender's in the order sent.
TEST_P(RoomLoopsRelayTest, EveryMessageArrivesInOrderAcrossTheSwitchToTheRoomsLoop) {
  start(GetParam());
  constexpr int kRooms = 4;
  constexpr int kPlayers = 3;
  constexpr int kMessages = 150;
  MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
  std::vector<std::unique_ptr<FrameTestClient>> clients;
  std::vector<std::string> rooms;
  auto player = [](int r, int p) { return "p" + std::to_string(r) + std::to_string(p); };
  for (int r = 0; r < kRooms; ++r) {
    rooms.push_back("10" + std::to_string(r) + "R1");
    for (int p = 0; p < kPlayers; ++p) seat(rooms.back(), player(r, p));
  }
  for (int r = 0; r < kRooms; ++r) {
    for (int p = 0; p + 1 < kPlayers; ++p) {
      clients.push_back(connectTcp());
      handshake(*clients.back(), player(r, p));
    }
    clients.push_back(connectTcp());
    registerWithBurst(*clients.back(), player(r, kPlayers - 1), rooms[r], 50);
    ASSERT_TRUE(waitFor(*clients.back(), 3));  // registered: the others hear him from now on
    sendNumbered(*clients.back(), rooms[r], 50, kMessages);
  }
  for (int r = 0; r < kRooms; ++r) {
    for (int p = 0; p + 1 < kPlayers; ++p) sendNumbered(*clients[r * kPlayers + p], rooms[r], 0, kMessages);
  }
  std::vector<std::vector<Heard>> heard(clients.size());
  const std::size_t expected = static_cast<std::size_t>(kPlayers) * kMessages;
  ASSERT_TRUE(pumpUntil([&] {
    bool all = true;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      collect(*clients[i], heard[i]);
      all = all && heard[i].size() >= expected;
    }
    return all;
  }));
  for (std::size_t i = 0; i < clients.size(); ++i) {
    const int room = static_cast<int>(i) / kPlayers;
    std::map<std::string, int> next;
    for (const Heard& h : heard[i]) {
      ASSERT_EQ(h.sender.substr(0, 2), "p" + std::to_string(room)) << "a message of another room";
      ASSERT_EQ(h.n, next[h.sender]) << "client " << i << " heard " << h.sender << " out of order";
      ++next[h.sender];
    }
    EXPECT_EQ(heard[i].size(), expected);
  }
}

// A player already connected is seated while he sends: the frames the main thread still
// holds when his stream moves to the loop are heard before the ones that come straight.
TEST_P(RoomLoopsRelayTest, APlayerSeatedWhileSendingIsHeardInOrder) {
  start(GetParam());
  MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
  seat("201R1", "bob");
  auto bob = connectTcp();
  handshake(*bob, "bob");
  auto alice = connectTcp();
  handshake(*alice, "alice");
  seat("201R1", "alice");
  sendNumbered(*alice, "201R1", 0, 300);
  std::vector<Heard> heard;
  ASSERT_TRUE(pumpUntil([&] {
    collect(*bob, heard);
    return heard.size() >= 300;
  }));
  for (int n = 0; n < 300; ++n) ASSERT_EQ(heard[static_cast<std::size_t>(n)].n, n);
}

// A second connection of alice replaces her first while the first one's frames are on their
// way: bob hears a gapless start of the first connection's messages, then all of the
// second's in order, and never the first's after the second's.
TEST_P(RoomLoopsRelayTest, AReconnectReplacingTheConnectionMidStreamKeepsTheOrder) {
  start(GetParam());
  MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
  seat("301R1", "alice");
  seat("301R1", "bob");
  auto bob = connectTcp();
  handshake(*bob, "bob");
  auto first = connectTcp();
  handshake(*first, "alice");
  sendNumbered(*first, "301R1", 0, 400, 1);
  auto second = connectTcp();
  registerWithBurst(*second, "alice", "301R1", 20, 2);
  sendNumbered(*second, "301R1", 20, 200, 2);
  std::vector<Heard> heard;
  ASSERT_TRUE(pumpUntil([&] {
    collect(*bob, heard);
    return !heard.empty() && heard.back().connection == 2 && heard.back().n == 199;
  }));
  int nextFirst = 0;
  int nextSecond = 0;
  for (const Heard& h : heard) {
    EXPECT_EQ(h.sender, "alice");
    if (h.connection == 1) {
      ASSERT_EQ(nextSecond, 0) << "the first connection's message " << h.n << " came after the second's";
      ASSERT_EQ(h.n, nextFirst++);
    } else {
      ASSERT_EQ(h.n, nextSecond++);
    }
  }
  EXPECT_EQ(nextSecond, 200);
  EXPECT_TRUE(pumpUntil([&] {
    first->poll();
    return first->closedByPeer();
  }));
}

// Ann plays in two rooms that live on different loops: her stream moves to the first one's
// loop, and her messages for the second go from there through the main thread to its own
// loop. Both rooms hear her, each in her order, and the first room never hears the second's.
TEST_P(RoomLoopsRelayTest, APlayerInTwoRoomsOnDifferentLoopsIsHeardInBothInOrder) {
  start(GetParam());
  MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
  seat("701R1", "ann");
  seat("701R1", "bea");
  seat("702R1", "ann");
  seat("702R1", "cid");
  auto bea = connectTcp();
  handshake(*bea, "bea");
  auto cid = connectTcp();
  handshake(*cid, "cid");
  auto ann = connectTcp();
  registerWithBurst(*ann, "ann", "702R1", 10, 2);
  ASSERT_TRUE(waitFor(*ann, 3));
  for (int n = 0; n < 100; ++n) {
    Packet first = roomMessage("701R1", numbered(n, 1));
    ann->send(first);
    Packet second = roomMessage("702R1", numbered(10 + n, 2));
    ann->send(second);
  }
  std::vector<Heard> heardByBea;
  std::vector<Heard> heardByCid;
  ASSERT_TRUE(pumpUntil([&] {
    collect(*bea, heardByBea);
    collect(*cid, heardByCid);
    return heardByBea.size() >= 100 && heardByCid.size() >= 110;
  }));
  for (std::size_t i = 0; i < heardByBea.size(); ++i) {
    ASSERT_EQ(heardByBea[i].connection, 1) << "a message for the other room";
    ASSERT_EQ(heardByBea[i].n, static_cast<int>(i));
  }
  for (std::size_t i = 0; i < heardByCid.size(); ++i) {
    ASSERT_EQ(heardByCid[i].connection, 2) << "a message for the other room";
    ASSERT_EQ(heardByCid[i].n, static_cast<int>(i));
  }
}

// A player's due ping rides with the next relay of his room to him, from the room's loop as
// from the main thread: the busy player, who hears his room every 0.1 s, gets each ping just
// before an echo and no later than that echo; the quiet one, alone in his room, gets each a
// quarter of a second after it fell due. Two a second either way, none twice.
TEST_P(RoomLoopsRelayTest, ADuePingRidesWithTheNextRelayToItsPlayer) {
  start(GetParam());
  MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());
  seat("801R1", "busy");
  seat("802R1", "quiet");
  auto busy = connectTcp();
  handshake(*busy, "busy");
  auto quiet = connectTcp();
  handshake(*quiet, "quiet");
  const double registered = clock.now();
  constexpr double kStep = 0.01;
  std::vector<double> busyPings;
  std::vector<double> quietPings;
  auto newPings = [&](FrameTestClient& client, std::vector<double>& at) {
    client.poll();
    while (at.size() < client.count(6)) at.push_back(clock.now() - registered);
  };
  std::size_t echoes = 0;
  for (int step = 1; step <= 400; ++step) {  // 4 s
    advance(kStep);
    if (step % 10 == 5) {  // between the dues
      sendNumbered(*busy, "801R1", static_cast<int>(echoes), static_cast<int>(echoes) + 1);
      ++echoes;
      ASSERT_TRUE(pumpUntil([&] {
        busy->poll();
        return busy->count(5) >= echoes;
      }));
    }
    newPings(*busy, busyPings);
    newPings(*quiet, quietPings);
  }
  ASSERT_TRUE(pumpUntil([&] {
    newPings(*quiet, quietPings);
    return quietPings.size() >= 6;
  }));
  // Due at 1.0, 1.5, ... 3.5 s after registration.
  ASSERT_EQ(quietPings.size(), 6u);
  ASSERT_EQ(busyPings.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const double due = 1.0 + 0.5 * static_cast<double>(k);
    EXPECT_GE(quietPings[k], due + 0.25 - kStep) << "quiet ping " << k;
    EXPECT_GE(busyPings[k], due - kStep) << "busy ping " << k;
    EXPECT_LE(busyPings[k], due + 0.1 + kStep) << "busy ping " << k << " waited for the next echo only";
  }
  for (auto frame = busy->frames.begin(); frame != busy->frames.end(); ++frame) {
    if (frame->kind != 6) continue;
    ASSERT_NE(std::next(frame), busy->frames.end());
    EXPECT_EQ(std::next(frame)->kind, 5) << "a ping of the busy player left alone";
  }
}

// Logic that says goodbye to each player who leaves, in OnLeaveRoom.
class FarewellRoom final : public IRoom {
 public:
  void OnRoomCreated(game_server::Room& room) override { room_ = &room; }
  void OnRoomJoined(const std::string&) override {}
  void OnLeaveRoom(const std::string& player) override {
    room_->SendDataTo(player, R"({"type":"farewell","to":")" + player + "\"}");
  }
  void OnRejoinRoom(const std::string&) override {}
  void OnDestroyRoom() override { room_ = nullptr; }
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return {}; }

 private:
  game_server::Room* room_ = nullptr;
};

class FarewellController final : public IRoomController {
 public:
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<FarewellRoom>();
  }
  [[nodiscard]] bool roomsOnMainThread() const override { return false; }
};

// The logic hears a player leave while his handle is still held, on a loop as on the main
// thread: its goodbye reaches him, and only him.
TEST_P(RoomLoopsRelayTest, TheLogicsGoodbyeInOnLeaveRoomReachesTheLeavingPlayer) {
  start(GetParam());
  MatchMaking::SetRoomController(std::make_shared<FarewellController>());
  seat("901R1", "ann");
  seat("901R1", "ben");
  auto ann = connectTcp();
  handshake(*ann, "ann");
  auto ben = connectTcp();
  handshake(*ben, "ben");
  Packet leave(4);
  leave.Write(R"({"type":"leave_room","ConnectionId":"ben","roomId":"901R1"})");
  ben->send(leave);
  ASSERT_TRUE(waitForLayerMessage(*master, "leave_room"));
  const auto goodbye = waitFor(*ben, 5);
  ASSERT_TRUE(goodbye) << "the goodbye never reached the leaving player";
  Packet payload = goodbye->payload();
  EXPECT_EQ(payload.ReadString(), "901R1");
  EXPECT_EQ(payload.ReadString(), R"({"type":"farewell","to":"ben"})");
  advance(0.1);
  ann->poll();
  EXPECT_EQ(ann->count(5), 0u) << "the goodbye went to a player who stays";
}

INSTANTIATE_TEST_SUITE_P(Loops, RoomLoopsRelayTest,
                         ::testing::Values(LoopSetup{1, 2}, LoopSetup{4, 2}, LoopSetup{3, 0}), [](const auto& info) {
                           return std::to_string(info.param.roomLoops) + "Loops" +
                                  std::to_string(info.param.workerThreads) + "Workers";
                         });

// What the logic of a room is told and on which thread, written down from any thread.
struct ThreadLog {
  std::mutex lock;  // guards entries
  std::vector<std::pair<std::string, std::thread::id>> entries;

  void add(std::string what) {
    std::lock_guard guard(lock);
    entries.emplace_back(std::move(what), std::this_thread::get_id());
  }
  std::vector<std::pair<std::string, std::thread::id>> copy() {
    std::lock_guard guard(lock);
    return entries;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> all;
    for (auto& [what, thread] : copy()) all.push_back(what);
    return all;
  }
  bool has(const std::string& what) {
    const auto all = texts();
    return std::find(all.begin(), all.end(), what) != all.end();
  }
};

// Logic that writes down its calls, runs a routine on its room's loop, and on request
// leaves a player, closes or destroys its room.
class ThreadRecordingRoom final : public IRoom {
 public:
  explicit ThreadRecordingRoom(ThreadLog& log) : log_(log) {}
  void OnRoomCreated(game_server::Room& room) override {
    room_ = &room;
    id_ = room.roomId();
    log_.add("created " + id_);
    routines_ = std::make_unique<tp::engine::RoutineOwner>(room.loop().routines());
    routines_->StartCoroutine(tick());
    room.AddPermanentResponseListener("do", OnServerResponse(this, "do", [this](const std::string& json) {
                                        const auto what = boost::json::parse(json).as_object().at("what").as_string();
                                        log_.add(std::string(what) + " in " + id_);
                                        if (what == "leave") room_->LeaveRoom(room_->MessageSender());
                                        if (what == "close") room_->setIsOpen(false);
                                        if (what == "destroy") room_->DestroyRoom();
                                      }));
  }
  void OnRoomJoined(const std::string& player) override { log_.add("joined " + player); }
  void OnLeaveRoom(const std::string& player) override { log_.add("left " + player); }
  void OnRejoinRoom(const std::string& player) override { log_.add("rejoined " + player); }
  void OnDestroyRoom() override {
    log_.add("destroyed " + id_);
    routines_.reset();
    room_ = nullptr;
  }
  std::vector<std::shared_ptr<RoomSyncTarget>> GetSyncObjects() override { return {}; }

 private:
  tp::engine::Routine tick() {
    co_await tp::engine::nextFrame();
    log_.add("routine " + id_);
  }

  ThreadLog& log_;
  game_server::Room* room_ = nullptr;
  std::string id_;
  std::unique_ptr<tp::engine::RoutineOwner> routines_;
};

class ThreadRecordingController final : public IRoomController {
 public:
  ThreadRecordingController(ThreadLog& log, bool onMain) : log_(log), onMain_(onMain) {}
  std::shared_ptr<IRoom> GetRoom(const std::map<std::string, std::string>&) override {
    return std::make_shared<ThreadRecordingRoom>(log_);
  }
  [[nodiscard]] bool roomsOnMainThread() const override { return onMain_; }

 private:
  ThreadLog& log_;
  bool onMain_;
};

class RoomLoopsLogicTest : public RoomLoopsFixture {
 protected:
  std::shared_ptr<ThreadLog> log = std::make_shared<ThreadLog>();
};

// Each room's calls, listeners and routines run on one thread that is not the main one;
// rooms spread over the loops; a controller that keeps its rooms on the main thread (the
// tables) and roomLoops 1 keep every call there.
TEST_F(RoomLoopsLogicTest, ARoomsLogicRunsOnItsOwnLoopsThreadOnly) {
  start({4, 2});
  EXPECT_EQ(RoomLoops::count(), 4u);
  MatchMaking::SetRoomController(std::make_shared<ThreadRecordingController>(*log, false));
  const std::vector<std::string> rooms = {"401R1", "402R1", "403R1", "404R1"};
  std::vector<std::unique_ptr<FrameTestClient>> players;
  for (std::size_t r = 0; r < rooms.size(); ++r) {
    const std::string player = "q" + std::to_string(r);
    seat(rooms[r], player);
    players.push_back(connectTcp());
    handshake(*players.back(), player);
    Packet message = roomMessage(rooms[r], R"({"type":"do","what":"ping"})");
    players.back()->send(message);
  }
  ASSERT_TRUE(pumpUntil([&] {
    for (const auto& room : rooms) {
      if (!log->has("ping in " + room) || !log->has("routine " + room)) return false;
    }
    return true;
  }));
  std::map<std::string, std::set<std::thread::id>> threadsOf;
  for (auto& [what, thread] : log->copy()) {
    EXPECT_NE(thread, std::this_thread::get_id()) << what << " ran on the main thread";
    threadsOf[what.substr(what.rfind(' ') + 1)].insert(thread);
  }
  std::set<std::thread::id> loopThreads;
  for (const auto& room : rooms) {
    EXPECT_EQ(threadsOf[room].size(), 1u) << room << "'s logic ran on more than one thread";
    loopThreads.insert(threadsOf[room].begin(), threadsOf[room].end());
  }
  EXPECT_EQ(loopThreads.size(), rooms.size()) << "four rooms on four loops";
}

TEST_F(RoomLoopsLogicTest, RoomsKeptOnTheMainThreadAndOneRoomLoopRunThere) {
  for (const bool keptOnMain : {true, false}) {
    start({keptOnMain ? 4 : 1, 2});
    EXPECT_EQ(RoomLoops::count(), keptOnMain ? 4u : 0u);
    MatchMaking::SetRoomController(std::make_shared<ThreadRecordingController>(*log, keptOnMain));
    seat("501R1", "q");
    auto q = connectTcp();
    handshake(*q, "q");
    Packet message = roomMessage("501R1", R"({"type":"do","what":"ping"})");
    q->send(message);
    ASSERT_TRUE(pumpUntil([&] { return log->has("ping in 501R1"); }));
    advance(0.1);  // the routine's next frame, on the main loop's virtual clock
    for (auto& [what, thread] : log->copy()) EXPECT_EQ(thread, std::this_thread::get_id()) << what;
    EXPECT_TRUE(log->has("routine 501R1"));
    Server::reset();
    std::lock_guard guard(log->lock);
    log->entries.clear();
  }
}

// Leaving (asked by the master's link or by the logic), closing and destroying a room on a
// loop reach matchmaking and the master; OnDestroyRoom comes once, also for rooms still
// open when the server shuts down, and nothing is used after its room went.
TEST_F(RoomLoopsLogicTest, LeavingClosingDestroyingAndShutdownWithRoomsOnOtherLoops) {
  start({2, 2});
  MatchMaking::SetRoomController(std::make_shared<ThreadRecordingController>(*log, false));
  seat("601R1", "ann");
  seat("601R1", "ben");
  seat("602R1", "cat");
  auto ann = connectTcp();
  handshake(*ann, "ann");
  auto ben = connectTcp();
  handshake(*ben, "ben");
  auto cat = connectTcp();
  handshake(*cat, "cat");

  Packet leave(4);
  leave.Write(R"({"type":"leave_room","ConnectionId":"ben","roomId":"601R1"})");
  ben->send(leave);
  ASSERT_TRUE(waitForLayerMessage(*master, "leave_room"));
  ASSERT_TRUE(pumpUntil([&] { return log->has("left ben"); }));

  for (const char* what : {"close", "leave"}) {
    Packet message = roomMessage("601R1", std::string(R"({"type":"do","what":")") + what + "\"}");
    ann->send(message);
  }
  ASSERT_TRUE(waitForLayerMessage(*master, "room_status"));
  ASSERT_TRUE(waitForLayerMessage(*master, "leave_room"));
  ASSERT_TRUE(pumpUntil([&] { return log->has("left ann"); }));
  EXPECT_FALSE(Matchmaking_main::GetRoomInfo("601R1") && Matchmaking_main::GetRoomInfo("601R1")->HasPlayer("ann"));

  Packet destroy = roomMessage("602R1", R"({"type":"do","what":"destroy"})");
  cat->send(destroy);
  ASSERT_TRUE(waitForLayerMessage(*master, "destroy_room"));
  ASSERT_TRUE(pumpUntil([&] { return Matchmaking_main::GetRoomInfo("602R1") == nullptr; }));

  // A message for the room that went is dropped, not used after it.
  Packet late = roomMessage("602R1", R"({"type":"do","what":"ping"})");
  cat->send(late);
  Server::reset();  // 601R1 is still open: its logic hears the end on its loop
  const auto texts = log->texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "destroyed 602R1"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "destroyed 601R1"), 1);
  EXPECT_THAT(texts, ::testing::Not(Contains("ping in 602R1")));
}

}  // namespace
}  // namespace Corvane::test
