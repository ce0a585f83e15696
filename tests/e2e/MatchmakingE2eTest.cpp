// The whole road through real processes: a master server and two game servers started as
// programs on free loopback ports, the client facade in this process, and a second player
// speaking raw frames. Over TCP, TCP+UDP and WebSocket.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/net/server/FrameTestClient.hpp"

#include "net/client/Client.hpp"
#include "net/client/Client_manager.hpp"
#include "net/client/ConnectionData.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/Lobby_main.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/Room.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/RoomSuccess.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/SteadyClock.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Corvane::test {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

// TcpUdpOneThread: TCP and UDP with every server's socket work on its main thread
// (--worker-threads 0), the way a server pinned to one core runs.
enum class Mode { Tcp, TcpUdp, WebSocket, TcpUdpOneThread };

// The returned text becomes the end of the test's name, so it must be unique for each mode and
// hold only letters, digits or underscores. It also ends up in the name of the test's folder.
std::string modeName(const ::testing::TestParamInfo<Mode>& info) {
  switch (info.param) {
    case Mode::Tcp:
      return "Tcp";
    case Mode::TcpUdp:
      return "TcpUdp";
    case Mode::WebSocket:
      return "WebSocket";
    case Mode::TcpUdpOneThread:
      return "TcpUdpOneThread";
  }
  return "Unknown";
}

// Waits (polling, bounded) until `done` holds.
template <class F>
bool waitUntil(F&& done, double seconds = 15) {
  // The steady clock keeps the limit right when the system time is changed during a run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling files and sockets
  }
  // One last check after the deadline, so a condition that came true during the final sleep still
  // counts. Client frames do not run in here; a condition that depends on the client facade needs
  // pumpUntil instead.
  return done();
}

// Fixture for one transport mode per run. SetUp brings up two game servers, then the master that
// links to them, then the client facade in this process; TearDown takes them down in the opposite
// order. Tests seat "alice" through the facade and "bob" through raw frames, and wait through
// pumpUntil so that the facade keeps running.
class MatchmakingE2eTest : public ::testing::TestWithParam<Mode> {
 protected:
  static constexpr const char* kLinkSecret = "e2e-link-secret-0123456789";

  void SetUp() override {
    dir = fs::temp_directory_path() / ("tp-e2e-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // The name of a parameterised test contains a slash, as in "FindRoomPlayAndLeave/Tcp", so the
    // path can be two levels deep and both must be created.
    fs::create_directories(dir);
    {
      // The link secret goes in a settings file (owner-only), as an operator keeps it.
      std::ofstream out(settingsFile());
      out << R"({"linkSecret": ")" << kLinkSecret << R"("})";
    }
    fs::permissions(settingsFile(), fs::perms::owner_read | fs::perms::owner_write);
    // The game servers come first because the master is given their ports as arguments. Port 0
    // lets each pick a free one, which startGameServer records in gamePorts.
    for (const char* name : {"gs1", "gs2"}) gameServers.push_back(startGameServer(name, 0));
    std::vector<std::string> args{"--config",         settingsFile(),
                                  "--port",           "0",
                                  "--port-file",      (dir / "ms.port").string(),
                                  "--log-level",      "debug",
                                  "--bind-address",   "127.0.0.1",
                                  "--web-socket",     webSocket() ? "true" : "false",
                                  "--worker-threads", workerThreads()};
    // One --game-server pair for each game server, so the master links to both and may place a
    // room on either.
    for (int port : gamePorts) {
      args.push_back("--game-server");
      args.push_back("127.0.0.1:" + std::to_string(port));
    }
    master = std::make_unique<ChildProcess>(TP_MASTER_SERVER, args, (dir / "ms.log").string());
    masterPort = readPortFile(dir / "ms.port");
    ASSERT_GT(masterPort, 0) << master->log();
    // Both links must have registered before a test searches for a room. Debug logging is needed
    // for this, as the wait looks for the registration line in each log.
    for (auto& gs : gameServers)
      ASSERT_TRUE(waitUntil([&] { return gs->log().find("Player Added with ID :: GS-") != std::string::npos; }));

    SharedVariables::setManagerSwitches(webSocket(), udp());
    NetworkChecker::attachFrameLoop(loop);
    // The client handles its network work once per loop.runFrame(), so a test that merely sleeps
    // would see no progress on the client's side.
    loop.addFrameHook([] { Client::StartListning(); });
    Client::Initialize("", "127.0.0.1", masterPort);
  }

  void TearDown() override {
    // These resets clear state that is static and would otherwise carry over into the next test of
    // the same process. They run while the servers are still up and while `loop`, which
    // NetworkChecker was attached to, still exists.
    Client::reset();
    ThreadManager::reset();
    SharedVariables::reset();
    if (master) {
      // Exit code 0 means the server ended by itself on SIGTERM; stop() gives -1 when it had to be
      // killed. The log is searched after the stop, so lines written during shutdown are covered
      // too.
      EXPECT_EQ(master->stop(), 0) << master->log();
      EXPECT_EQ(master->log().find(kLinkSecret), std::string::npos) << "the link secret is never logged";
    }
    for (auto& gs : gameServers) {
      // A test that fails between killing a game server and replacing it leaves a process here
      // that no longer runs and has no exit code to check.
      if (gs->running()) {
        EXPECT_EQ(gs->stop(), 0) << gs->log();
      }
      EXPECT_EQ(gs->log().find(kLinkSecret), std::string::npos) << "the link secret is never logged";
    }
    fs::remove_all(dir);
  }

  [[nodiscard]] bool webSocket() const { return GetParam() == Mode::WebSocket; }
  [[nodiscard]] bool udp() const { return GetParam() == Mode::TcpUdp || GetParam() == Mode::TcpUdpOneThread; }
  [[nodiscard]] const char* workerThreads() const { return GetParam() == Mode::TcpUdpOneThread ? "0" : "2"; }
  [[nodiscard]] std::string settingsFile() const { return (dir / "servers.json").string(); }

  // Starts one game server and waits for its port. With `port` 0 the server picks one and it is
  // added to gamePorts; with a fixed port, as after a restart, the list keeps the entry it has, so
  // gameServers[i] and gamePorts[i] go on describing the same server.
  std::unique_ptr<ChildProcess> startGameServer(const std::string& name, int port) {
    const fs::path portFile = dir / (name + ".port");
    // A port file left from an earlier start under the same name would be read at once, before the
    // new server listens.
    fs::remove(portFile);
    auto gs = std::make_unique<ChildProcess>(
        TP_GAME_SERVER,
        std::vector<std::string>{"--config", settingsFile(), "--port", std::to_string(port), "--port-file",
                                 portFile.string(), "--log-level", "debug", "--bind-address", "127.0.0.1",
                                 "--web-socket", webSocket() ? "true" : "false", "--udp", udp() ? "true" : "false",
                                 "--room-logic", "relay", "--worker-threads", workerThreads()},
        (dir / (name + ".log")).string());
    const int bound = readPortFile(portFile);
    if (port == 0) gamePorts.push_back(bound);
    return gs;
  }

  // Runs client frames until `done` holds (bounded).
  bool pumpUntil(const std::function<bool()>& done, double seconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      // The frame runs before the check, so `done` sees what this frame received. Between frames
      // the wait for work lasts 2 ms at most, which also lets a condition outside the client, such
      // as bob's socket, be checked often.
      loop.runFrame();
      if (done()) return true;
      (void)ThreadManager::WaitForWork(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The client facade as "alice": connected to the master and seated in a relay room.
  std::shared_ptr<Room> seatAlice(int removePlayerTime = 30) {
    Client::ConnectToServer("127.0.0.1", masterPort, {}, true, "alice");
    // The id must be the requested one as well: being connected does not yet show that the master
    // has registered her as "alice".
    if (!pumpUntil([] { return Client::isMasterConnected() && Client::MyID() == "alice"; })) return nullptr;
    std::shared_ptr<Room> joined;
    GameRooms::OnRoomJoined.add([&](std::shared_ptr<Room> room) { joined = std::move(room); });
    GameRooms::FindRoom({{"game", "relay"}}, 6, 1, removePlayerTime, 0);
    // Two separate events are awaited: the master's answer brings the room, and the connection to
    // the game server named in it follows on its own.
    if (!pumpUntil([&] { return joined && Client::isGameServerConnected(); })) return nullptr;
    // Messages of type "chat" are collected in aliceHeard in the order they arrive, her own
    // included, since the room relays them back to the sender.
    joined->AddPermanentResponseListener(
        "chat", OnServerResponse(this, "chat", [this](const std::string& json) { aliceHeard.push_back(json); }));
    return joined;
  }

  // Sends one room message every 200 ms until alice hears one back (at most 10 s).
  bool sayUntilHeard(Room& room, const std::string& json) {
    for (int attempt = 0; attempt < 50; ++attempt) {
      room.sendData(json, ConnectionProtocols::TCP);
      // Any message already in aliceHeard ends the wait, so this only proves something while the
      // list is still empty. The limit is 50 attempts of 0.2 s, which makes 10 s.
      if (pumpUntil([&] { return !aliceHeard.empty(); }, 0.2)) return true;
    }
    return false;
  }

  // "bob" as raw frames: registered on the master, seated, registered on the game server.
  struct RawPlayer {
    std::unique_ptr<FrameTestClient> master;
    std::unique_ptr<FrameTestClient> game;
    RoomSuccess success;
  };

  // registerOverStream asks for frames by kind through the callback. Waiting with pumpUntil keeps
  // alice's side running during bob's handshake.
  bool handshake(FrameTestClient& client, const std::string& userId) {
    return registerOverStream(client, userId,
                              [&](std::int32_t kind) {
                                std::optional<ReceivedFrame> frame;
                                pumpUntil([&] { return (frame = client.take(kind)).has_value(); });
                                return frame;
                              })
        .assigned;
  }

  bool seatBob(RawPlayer& bob) {
    if (webSocket()) return false;  // raw frames speak TCP only
    bob.master = std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, masterPort);
    if (!handshake(*bob.master, "bob")) return false;
    FindRoom request;
    request.ConnectionId = "bob";
    // The same size and parameters as in seatAlice, so that the master puts bob in her room rather
    // than opening another.
    request.maxPlayers = 6;
    request.removePlayerTime = 30;
    request.parameters = {{"game", "relay"}};
    Packet find(4);
    find.Write(tp::json::toJson(request));
    bob.master->send(find);
    std::optional<std::string> text;
    if (!pumpUntil([&] { return (text = bob.master->takeLayerMessage("room_success")).has_value(); })) return false;
    bob.success = *tp::json::fromJson<RoomSuccess>(*text);
    return connectBobToGame(bob);
  }

  // Bob connects to the port the master named in room_success, so he reaches whichever of the two
  // game servers holds the room.
  bool connectBobToGame(RawPlayer& bob) {
    bob.game = std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, bob.success.Port);
    return handshake(*bob.game, "bob");
  }

  std::optional<std::string> bobHears(RawPlayer& bob, const std::string& needle) {
    std::optional<std::string> heard;
    // Pumping client frames matters here too, because the message bob waits for may be one that
    // alice has yet to send.
    pumpUntil([&] {
      bob.game->poll();
      for (auto it = bob.game->frames.begin(); it != bob.game->frames.end(); ++it) {
        if (it->kind != 5) continue;
        // A room message carries two strings, the room id and then the JSON; the first has to be
        // read to get to the second.
        Packet p = it->payload();
        (void)p.ReadString();
        std::string json = p.ReadString();
        // Erasing invalidates the iterator, so the lambda returns right after handling one frame.
        // A frame without the needle is dropped for good and the next pass looks at the one after
        // it.
        bob.game->frames.erase(it);
        if (json.find(needle) != std::string::npos) {
          heard = json;
          return true;
        }
        return false;
      }
      return false;
    });
    return heard;
  }

  fs::path dir;
  std::vector<std::unique_ptr<ChildProcess>> gameServers;
  std::vector<int> gamePorts;
  std::unique_ptr<ChildProcess> master;
  int masterPort = 0;
  // Declared before `loop`, which is constructed from it and therefore must also be destroyed
  // first.
  tp::engine::SteadyClock clock;
  tp::engine::FrameLoop loop{clock};
  std::vector<std::string> aliceHeard;
};

TEST_P(MatchmakingE2eTest, FindRoomPlayAndLeave) {
  auto room = seatAlice();
  ASSERT_TRUE(room) << master->log();
  // The game server counts as connected once one of its protocols is registered: the stream
  // may still be finishing its handshake, so the first message is repeated until it is heard.
  ASSERT_TRUE(sayUntilHeard(*room, R"({"type":"chat","ConnectionId":"mallory","n":1})"));
  // She sent the message with "mallory" as its sender and hears it with "alice": the server puts
  // in the registered id and ignores the one in the JSON.
  EXPECT_THAT(aliceHeard.front(), HasSubstr(R"("ConnectionId":"alice")")) << "the sender as the server registered it";
  if (udp()) {
    // The UDP connection says its hello with the key the stream was handed, and registers.
    ConnectionData* game = NetworkChecker::connection(NetworkChecker::GameServerServerAddr());
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(pumpUntil([&] {
      // Looked up anew on each pass, because the UDP connection may not exist yet and is then
      // null.
      const Client_manager* udp = game->connection(ConnectionProtocols::UDP);
      return udp != nullptr && udp->isRegistered();
    })) << gameServers.front()->log();
  }

  if (!webSocket()) {
    RawPlayer bob;
    ASSERT_TRUE(seatBob(bob));
    EXPECT_EQ(bob.success.room.roomId, room->roomId);
    // Both sides must hear n 2: bob as the other player, and alice as the sender. Repeats of n 1
    // may still be arriving, so the wait looks at the newest message and not at the first.
    room->sendData(R"({"type":"chat","ConnectionId":"alice","n":2})", ConnectionProtocols::TCP);
    EXPECT_TRUE(bobHears(bob, R"("n":2)"));
    ASSERT_TRUE(
        pumpUntil([&] { return !aliceHeard.empty() && aliceHeard.back().find(R"("n":2)") != std::string::npos; }));
    Packet fromBob(5);
    // Room id first, then the JSON, the order in which bobHears reads a room message.
    fromBob.Write(room->roomId);
    fromBob.Write(R"({"type":"chat","ConnectionId":"bob","n":3})");
    bob.game->send(fromBob);
    ASSERT_TRUE(pumpUntil([&] { return aliceHeard.back().find(R"("n":3)") != std::string::npos; }));
    EXPECT_THAT(aliceHeard.back(), HasSubstr(R"("ConnectionId":"bob")"));
  }

  // Copied because the lobby is asked for the room by this id after she has left it.
  const std::string roomId = room->roomId;
  room->LeaveRoom();
  EXPECT_TRUE(pumpUntil([&] { return Lobby_main::GetRoom(roomId) == nullptr; })) << "destroy_room_success\n"
                                                                                 << master->log();
}

TEST_P(MatchmakingE2eTest, ARestartedGameServerGetsThePlayerBackInHisSeat) {
  auto room = seatAlice(/*removePlayerTime=*/60);
  ASSERT_TRUE(room);
  const std::string roomId = room->roomId;
  // Find which game server holds the room and kill it.
  std::size_t host = 0;
  // Only the game server that seated alice logs her registration, so its log tells where the room
  // is.
  for (std::size_t i = 0; i < gameServers.size(); ++i) {
    if (gameServers[i]->log().find("Player Added with ID :: alice") != std::string::npos) host = i;
  }
  const int port = gamePorts[host];
  gameServers[host]->kill();
  // The loss must be noticed first; otherwise the reconnect check below could pass on the
  // connection to the killed server.
  ASSERT_TRUE(pumpUntil([] { return !Client::isGameServerConnected(); }));
  // The same port is required, since the client and the master know the server by it. The new
  // name, "gs1b" for "gs1", gives the restarted server its own port file and log, so lines of the
  // killed one cannot satisfy a check.
  gameServers[host] = startGameServer("gs" + std::to_string(host + 1) + "b", port);

  ASSERT_TRUE(pumpUntil([] { return Client::isGameServerConnected(); }, 30)) << "the client reconnects by itself";
  // Seated again: the game server relays her messages to the room, which it would not do
  // for anyone who is not one of its players.
  EXPECT_TRUE(sayUntilHeard(*room, R"({"type":"chat","ConnectionId":"alice","n":9})")) << gameServers[host]->log();
  EXPECT_NE(Lobby_main::GetRoom(roomId), nullptr);
}

// Each TEST_P above runs once per mode, four times in all, with modeName giving the suffix.
INSTANTIATE_TEST_SUITE_P(Transports, MatchmakingE2eTest,
                         ::testing::Values(Mode::Tcp, Mode::TcpUdp, Mode::WebSocket, Mode::TcpUdpOneThread), modeName);

TEST(ServerProgramsE2e, ABadSettingStopsStartUpWithOneLineNamingIt) {
  const fs::path log = fs::temp_directory_path() / ("tp-e2e-bad-" + std::to_string(::getpid()) + ".log");
  const fs::path shortSecret = fs::temp_directory_path() / ("tp-e2e-short-" + std::to_string(::getpid()) + ".json");
  // The temporary stream is closed at the end of this statement, so the file is complete before a
  // server opens it.
  std::ofstream(shortSecret) << R"({"linkSecret": "short"})";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* named;
  };
  // Every case but the last also lacks a link secret, yet the first four must name their own bad
  // value: port 70000 is above 65535 and is reported as "port", not as a missing secret.
  const Case cases[] = {
      {TP_GAME_SERVER, {"--port", "70000"}, "port"},
      {TP_GAME_SERVER, {"--log-level", "loud"}, "logLevel"},
      {TP_MASTER_SERVER, {"--game-server", "nohost"}, "gameServers"},
      {TP_MASTER_SERVER, {"--id-prefix", "a_b"}, "idPrefix"},
      {TP_GAME_SERVER, {}, "linkSecret"},
      {TP_MASTER_SERVER, {"--config", shortSecret.string()}, "linkSecret"},
  };
  for (const Case& c : cases) {
    ChildProcess program(c.program, c.args, log.string());
    // Exit code 2 is the answer to a bad setting; wait() gives -1 if the program had started up
    // and kept running.
    EXPECT_EQ(program.wait(), 2) << c.named;
    const std::string text = program.log();
    // Exactly one line break means one line and nothing before or after it. All cases share one
    // log path, so this also relies on each run starting with an empty log.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_THAT(text, HasSubstr(c.named));
  }
  fs::remove(log);
  fs::remove(shortSecret);
}

}  // namespace
}  // namespace Corvane::test
