// Object sync between two real clients through real servers: a master server and a game
// server that runs the networking tick, started as programs; "alice" is the client in this
// process (its own world and driver component on the steady clock), "bob" is tp-sync-peer.
// Each drives one object and mirrors the other's, through the game server's relay room.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/support/TempFolder.hpp"

#include "net/client/Client.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/client/CorvaneSyncObj.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/Room.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/PlayerTransformUpdate.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"

#include "engine/core/SteadyClock.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

namespace Corvane::test {
namespace {

namespace fs = std::filesystem;

// Both servers are started with the same servers.json, so both are given this one value.
constexpr const char* kLinkSecret = "e2e-sync-link-secret-0123456789";

// SetUp brings every program to a known state before a test body runs, so the tests measure sync
// and not start-up. The client half runs on the test's own thread: nothing in this world moves
// unless pumpFrames runs a frame.
class SyncE2eTest : public ::testing::Test {
 protected:
  // The order is forced by what each step needs: the master's arguments contain the game server's
  // port, and the client and bob need the master's port. A failed ASSERT returns from here at
  // once, but GoogleTest still calls TearDown, so later members may be null there.
  void SetUp() override {
    {
      // The inner block closes the stream, so the whole file is on disk before a server is started
      // on it.
      std::ofstream out(dir.path() / "servers.json");
      out << R"({"linkSecret": ")" << kLinkSecret << R"("})";
    }
    fs::permissions(dir.path() / "servers.json", fs::perms::owner_read | fs::perms::owner_write);
    game = std::make_unique<ChildProcess>(
        TP_GAME_SERVER, serverArgs("gs", {"--udp", "true", "--network-tick", "true", "--room-logic", "relay"}),
        path("gs.log"));
    // serverArgs passes port 0, so the real port is known only from the file the server writes;
    // zero or less here counts as a failed start.
    const int gamePort = readPortFile(dir.path() / "gs.port");
    ASSERT_GT(gamePort, 0) << game->log();
    master = std::make_unique<ChildProcess>(
        TP_MASTER_SERVER, serverArgs("ms", {"--game-server", "127.0.0.1:" + std::to_string(gamePort)}), path("ms.log"));
    masterPort = readPortFile(dir.path() / "ms.port");
    ASSERT_GT(masterPort, 0) << master->log();
    // The client is held back until the game server has logged this line, which must appear while
    // no player has connected yet.
    ASSERT_TRUE(waitFor([&] { return contains(*game, "Player Added with ID :: GS-"); })) << game->log();

    // The text matched includes the opening of the JSON, so a line counts only if "type" is its
    // first field. The callback captures this, which is why TearDown unsubscribes it.
    logSubscription = NetLog::subscribe([this](NetLog::Level, const std::string& line) {
      if (line.find("Json sent :: {\"type\":\"on_interpolate_alice-cube\"") != std::string::npos)
        sentByAlice.push_back(line);
    });
    world.build([&] {
      manager = &world.createObject("Corvane").addComponent<CorvaneManager>();
      manager->PORT = masterPort;
      manager->isFps = true;
      manager->useUDP = true;
    });
    // Registered before connecting, so the first Sync_Tick message cannot slip by unheard.
    CorvaneResponseHandler::instance().AddPermanentResponseListener(
        "Sync_Tick", OnServerResponse(this, "tick", [this](const std::string&) { aliceSynced = true; }));
    GameRooms::OnRoomJoined.add([this](std::shared_ptr<Room> joined) { room = std::move(joined); });
    // One frame lets the manager start and initialise the client, which ConnectToServer relies on.
    pumpFrames(1);
    Client::ConnectToServer("127.0.0.1", masterPort, {}, true, "alice");
    ASSERT_TRUE(pumpUntil([] { return Client::isMasterConnected() && Client::MyID() == "alice"; }));
    GameRooms::FindRoom({{"game", "sync"}}, 6, 1, 30, 0);
    // Having the room and being connected to the game server are separate events, so both are
    // awaited.
    ASSERT_TRUE(pumpUntil([&] { return room && Client::isGameServerConnected(); })) << master->log();
    // The object IDs cross over: alice drives alice-cube and mirrors bob-cube, while bob is
    // started below with the two swapped.
    world.build([&] {
      auto& own = world.createObject("Own");
      own.transform().setPosition({0, 100});
      driven = &own.addComponent<CorvaneSyncObj>();
      driven->ObjectID = "alice-cube";
      driven->isLocalMovementDriven = true;
      driven->SyncOnserver = true;
      driven->SyncWithInRoom = true;
      driven->HandleClientReconcile = false;  // the relay room echoes our own updates; it is no authority
      mirror = &world.createObject("Mirror").addComponent<CorvaneSyncObj>();
      mirror->ObjectID = "bob-cube";
      mirror->SyncWithInRoom = true;
    });

    bob = std::make_unique<ChildProcess>(
        TP_SYNC_PEER,
        std::vector<std::string>{"--master-port", std::to_string(masterPort), "--user", "bob", "--drive", "bob-cube",
                                 "--mirror", "alice-cube", "--leave-when", path("bob.leave")},
        path("bob.log"));
    // Waiting for alice's own room id proves that bob's search led to the same room and not to a
    // second one.
    ASSERT_TRUE(pumpUntil([&] { return contains(*bob, "seated in " + room->roomId); })) << bob->log();
    // Both clients run on the game server's tick before anything is measured.
    ASSERT_TRUE(pumpUntil([&] { return aliceSynced && contains(*bob, "synced tick"); }, 10)) << game->log();
  }

  // The local client is shut down first and its workers drained, so no late log line or callback
  // reaches the fixture; bob then stops before the servers he uses. The null checks cover a SetUp
  // that ended early. The singletons outlive the fixture, so they are reset for the next test.
  void TearDown() override {
    Client::reset();
    detail::SocketWorkers::drainForTests();
    NetLog::unsubscribe(logSubscription);
    if (bob) bob->stop();
    if (master) {
      EXPECT_EQ(master->stop(), 0) << master->log();
    }
    if (game) {
      EXPECT_EQ(game->stop(), 0) << game->log();
    }
    CorvaneManager::reset();
    CorvaneResponseHandler::reset();
    GameRooms::reset();
    ThreadManager::reset();
    SharedVariables::reset();
  }

  [[nodiscard]] std::string path(const std::string& name) const { return (dir.path() / name).string(); }

  // The name ties the files together: "gs" gives gs.port, the very file SetUp reads back.
  std::vector<std::string> serverArgs(const std::string& name, std::vector<std::string> extra) const {
    std::vector<std::string> args{"--config",       path("servers.json"), "--port",      "0",
                                  "--port-file",    path(name + ".port"), "--log-level", "debug",
                                  "--bind-address", "127.0.0.1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Searches the whole log from its start, so an old line matches too. Pass a needle that earlier
  // output cannot contain, such as one with a tick number.
  static bool contains(const ChildProcess& program, const std::string& needle) {
    return program.log().find(needle) != std::string::npos;
  }

  // Runs no frames, so it suits only conditions that the child processes fulfil by themselves;
  // anything that depends on alice needs pumpUntil.
  static bool waitFor(const std::function<bool()>& done, double seconds = 15) {
    return tp::test::pollUntil(
        done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }, seconds);  // polling files
  }

  // The result of the short wait is ignored, because the next frame runs whether or not work
  // arrived.
  void pumpFrames(int count) {
    for (int i = 0; i < count; ++i) {
      world.loop().runFrame();
      (void)ThreadManager::WaitForWork(std::chrono::milliseconds(2));
    }
  }

  // Runs this client's frames until `done` holds (bounded in real time).
  bool pumpUntil(const std::function<bool()>& done, double seconds = 15) {
    return tp::test::pollUntil(
        done, [this] { pumpFrames(1); }, seconds);
  }

  // Runs this client's frames for a while of real time.
  void pumpFor(double seconds) {
    (void)pumpUntil([] { return false; }, seconds);
  }

  // Members are destroyed in reverse order, so the folder outlasts the processes that use it, and
  // the clock outlasts the world built on it.
  tp::test::TempFolder dir;
  std::unique_ptr<ChildProcess> game;
  std::unique_ptr<ChildProcess> master;
  std::unique_ptr<ChildProcess> bob;
  int masterPort = 0;
  tp::engine::SteadyClock clock;
  tp::engine::World world{clock};
  CorvaneManager* manager = nullptr;
  std::shared_ptr<Room> room;
  // These pointers do not own their components and are set only once SetUp has reached the room.
  CorvaneSyncObj* driven = nullptr;
  CorvaneSyncObj* mirror = nullptr;
  bool aliceSynced = false;
  std::vector<std::string> sentByAlice;
  std::size_t logSubscription = 0;
};

// Follows one update by its tick from alice's log to bob's, then compares that tick with bob's own
// tick when he took it.
TEST_F(SyncE2eTest, AMovedObjectReachesTheOtherClientWithinTwoTicks) {
  pumpFor(0.3);
  // Earlier updates are forgotten, so the first line captured from here on should carry the new
  // position; the check for 321 confirms it.
  sentByAlice.clear();
  driven->gameObject().transform().setPosition({321, 100});
  ASSERT_TRUE(pumpUntil([&] { return !sentByAlice.empty(); }));
  // Cuts off the log prefix, since the parser needs text that begins at the brace.
  const std::string json = sentByAlice.front().substr(sentByAlice.front().find('{'));
  const auto sent = ServerExtensions::FromJson<PlayerTransformUpdate>(json);
  ASSERT_EQ(sent.Position.x, 321);

  const std::string took = "took alice-cube tick " + std::to_string(sent.Tick) + " at tick ";
  ASSERT_TRUE(pumpUntil([&] { return contains(*bob, took); }, 5)) << bob->log();
  const std::string log = bob->log();
  std::smatch match;
  // The match keeps iterators into this string, so it must be a named variable that lives as long
  // as the match does.
  const std::string rest = log.substr(log.find(took));
  ASSERT_TRUE(std::regex_search(rest, match, std::regex(R"(at tick (\d+) x (-?\d+))"))) << rest;
  // Two ticks of interpolation delay; and each client keeps its tick within
  // tickDivergenceTolerance of the game server's, so the two clocks may differ by twice that.
  const int allowed = 2 + 2 * manager->tickDivergenceTolerance;
  // With a tolerance of 3, for example, allowed is 2 + 2 * 3 = 8, so an update sent at tick 100
  // may be taken up to bob's tick 108.
  EXPECT_LE(std::stoi(match[1]) - sent.Tick, allowed) << "bob took it at his tick " << match[1];
  EXPECT_EQ(match[2], "321");
}

TEST_F(SyncE2eTest, APeerLeavingStopsItsObjectsUpdates) {
  ASSERT_TRUE(pumpUntil([&] { return mirror->lastSysTick() > 0; })) << "bob's object moves on alice's screen";
  pumpFor(0.3);  // from where the mirror was made to bob's object
  const float before = mirror->gameObject().transform().position().x;
  pumpFor(0.3);
  // Bob moves right on every fixed step, so a mirror that follows him must show a strictly larger
  // x.
  EXPECT_GT(mirror->gameObject().transform().position().x, before);

  // The temporary stream closes at the end of the statement. The peer checks only that the file
  // exists, not what is in it.
  std::ofstream(path("bob.leave")).put('\n');
  ASSERT_TRUE(pumpUntil([&] { return contains(*bob, "left the room"); })) << bob->log();
  pumpFor(0.3);  // what was under way has arrived
  // Taken after the pause, so updates still in flight when bob left do not count as a change.
  const std::int32_t lastTick = mirror->lastSysTick();
  const float lastX = mirror->gameObject().transform().position().x;
  pumpFor(1.0);
  EXPECT_EQ(mirror->lastSysTick(), lastTick) << "no update after bob left, though he keeps moving";
  EXPECT_EQ(mirror->gameObject().transform().position().x, lastX);
  // An empty buffer shows that no update is waiting to move the mirror later.
  EXPECT_EQ(mirror->bufferedUpdateCount(), 0u);
}

TEST_F(SyncE2eTest, AMalformedSyncMessageIsDroppedWithALogLineAndNothingElseChanges) {
  pumpFor(0.3);
  // Tick holds text where a number belongs, and 9999 is a position neither object reaches, so
  // finding it in bob's log would mean the message was applied.
  room->sendData(R"({"type":"on_interpolate_alice-cube","Tick":"soon","Position":{"x":9999,"y":0,"z":0}})",
                 ConnectionProtocols::TCP);
  ASSERT_TRUE(pumpUntil([&] { return contains(*bob, "Sync update dropped for alice-cube :: "); })) << bob->log();
  EXPECT_FALSE(contains(*bob, "x 9999"));

  // A valid move afterwards shows that the bad message did not stop the mirror from taking
  // updates.
  driven->gameObject().transform().setPosition({77, 100});
  ASSERT_TRUE(pumpUntil([&] { return contains(*bob, "x 77"); }, 5)) << "later updates still arrive\n" << bob->log();
  EXPECT_FLOAT_EQ(driven->gameObject().transform().position().x, 77)
      << "alice's own object heard the same text and did not move";
}

}  // namespace
}  // namespace Corvane::test
