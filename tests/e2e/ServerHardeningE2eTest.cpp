// The servers as a hostile outsider meets them, as real programs on free loopback ports:
// UDP hellos that name someone else's slot, connections that never register or send the
// start of a huge frame, a process out of descriptors, a player opening room after room,
// two servers whose link secrets differ, a master up before its game server, and settings
// that must not start a server.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/net/server/FrameTestClient.hpp"

#include "net/shared/Packet.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

constexpr const char* kSecret = "hardening-link-secret-0123456789";

// Polls until `done` holds and checks once more after the deadline. The frame clients of this file
// are read only when polled, so a condition about one has to call poll() itself, as frameOf and
// closedSoon do.
template <class F>
bool waitUntil(F&& done, double seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling files and sockets
  }
  return done();
}

int countOf(const std::string& text, const std::string& needle) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping hits count as well: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// Fixture that prepares a folder and the shared settings but starts no server, since each test
// needs its own flags. startMaster passes gamePort on, so a test calls startGame first or sets
// gamePort itself. Servers held in `game` and `master` are stopped and their logs searched for the
// secret in TearDown.
class ServerHardeningE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tp-hardening-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeSettings("servers.json", std::string(R"({"linkSecret": ")") + kSecret + "\"}");
  }
  void TearDown() override {
    for (auto* process : {game.get(), master.get()}) {
      // Some tests start only one of the two servers.
      if (!process) continue;
      if (process->running()) {
        EXPECT_EQ(process->stop(), 0) << process->log();
      }
      EXPECT_EQ(process->log().find(kSecret), std::string::npos) << "the link secret is never logged";
    }
    fs::remove_all(dir);
  }

  // Writes a settings file into the test's folder, readable by its owner only, and returns its
  // full path. The temporary stream closes before the permissions are set, so the content is
  // complete by then.
  std::string writeSettings(const std::string& name, const std::string& json) {
    const fs::path path = dir / name;
    std::ofstream(path) << json;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    return path.string();
  }

  // A game server with the shared settings and `extra` flags; `fileLimit` > 0 runs it with
  // that many descriptors at most; `port` 0 lets it pick a free one.
  void startGame(std::vector<std::string> extra, int fileLimit = 0, const std::string& settings = "servers.json",
                 int port = 0) {
    std::vector<std::string> args{"--config",       (dir / settings).string(),
                                  "--port",         std::to_string(port),
                                  "--port-file",    (dir / "gs.port").string(),
                                  "--bind-address", "127.0.0.1",
                                  "--log-level",    "debug"};
    // The extra flags go last, after the shared ones.
    args.insert(args.end(), extra.begin(), extra.end());
    std::string program = TP_GAME_SERVER;
    if (fileLimit > 0) {
      // With a limit of 40 the shell runs `ulimit -n 40 && exec "$0" "$@"`, where $0 is the server
      // program and $@ its flags. exec replaces the shell, so the process id stays that of the
      // server and SIGTERM from stop() reaches it directly. The && keeps the server from running
      // without the limit.
      args.insert(args.begin(), {"-c", "ulimit -n " + std::to_string(fileLimit) + " && exec \"$0\" \"$@\"", program});
      program = "/bin/sh";
    }
    game = std::make_unique<ChildProcess>(program, args, (dir / "gs.log").string());
    // Read back even when a fixed port was asked for, so gamePort holds the port the server really
    // listens on.
    gamePort = readPortFile(dir / "gs.port");
    ASSERT_GT(gamePort, 0) << game->log();
  }

  void startMaster(const std::string& settings, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--config",       (dir / settings).string(),
                                  "--port",         "0",
                                  "--port-file",    (dir / "ms.port").string(),
                                  "--bind-address", "127.0.0.1",
                                  "--log-level",    "debug",
                                  "--game-server",  "127.0.0.1:" + std::to_string(gamePort)};
    args.insert(args.end(), extra.begin(), extra.end());
    master = std::make_unique<ChildProcess>(TP_MASTER_SERVER, args, (dir / "ms.log").string());
    masterPort = readPortFile(dir / "ms.port");
    ASSERT_GT(masterPort, 0) << master->log();
  }

  // Polls the client until a frame of `kind` is there and takes it out; empty when none came
  // within `seconds`.
  static std::optional<ReceivedFrame> frameOf(FrameTestClient& client, std::int32_t kind, double seconds = 5) {
    std::optional<ReceivedFrame> got;
    waitUntil(
        [&] {
          client.poll();
          got = client.take(kind);
          return got.has_value();
        },
        seconds);
    return got;
  }

  // True as soon as the server has closed the connection, false when it is still open after
  // `seconds`. Checks that a connection survives therefore take the full time.
  static bool closedSoon(FrameTestClient& client, double seconds = 5) {
    return waitUntil(
        [&] {
          client.poll();
          return client.closedByPeer();
        },
        seconds);
  }

  // The stream handshake; the UDP key of assign_ID when `key` is given.
  static std::string handshake(FrameTestClient& client, const std::string& text, std::string* key = nullptr) {
    // `text` is what the client registers with. It can be a plain id or an id and a secret joined
    // by an underscore, and the id the server assigned is returned for comparison.
    const Registration registration =
        registerOverStream(client, text, [&](std::int32_t kind) { return frameOf(client, kind); });
    if (key) *key = registration.udpKey;
    return registration.id;
  }

  // A loopback port free at the time of asking (for a server started later on it).
  static int freePort() {
    // The address has port 0, so bind picks a free port and getsockname tells which. Closing the
    // socket gives the port back for the later server. The result is 0 if either call fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    ::close(fd);
    return port;
  }

  // The first answer to a room search ("room_success" or "room_failed") within `seconds`.
  static std::optional<std::string> roomAnswer(FrameTestClient& player, double seconds) {
    std::optional<std::string> answer;
    waitUntil(
        [&] {
          player.poll();
          // The needle stops after "room_", so it matches success and failure alike and the caller
          // decides which one it expected.
          answer = player.takeLayerMessage(R"("type":"room_)");
          return answer.has_value();
        },
        seconds);
    return answer;
  }

  static void sendLayer(FrameTestClient& client, const std::string& json) {
    Packet packet(4);
    packet.Write(json);
    client.send(packet);
  }

  fs::path dir;
  // Either may be null, depending on what the test started.
  std::unique_ptr<ChildProcess> game, master;
  int gamePort = 0, masterPort = 0;
};

TEST_F(ServerHardeningE2eTest, UdpHellosWithoutTheSlotsKeyBindNothingWhileTheOwnersKeyDoes) {
  startGame({"--udp", "true"});
  FrameTestClient link(FrameTestClient::Kind::Tcp, gamePort);
  // A link registers with its id and the secret, and the server keeps only the id part: "GS-link_"
  // plus the secret becomes "GS-link".
  ASSERT_EQ(handshake(link, std::string("GS-link_") + kSecret), "GS-link");
  FrameTestClient player(FrameTestClient::Kind::Tcp, gamePort);
  std::string key;
  ASSERT_EQ(handshake(player, "p1", &key), "p1");
  // The forged key below has this same length, so it is refused for its content and not for its
  // size.
  ASSERT_EQ(key.size(), 32u);

  FrameTestClient attacker(FrameTestClient::Kind::Udp, gamePort);
  // Four hellos that must all fail: the link's id alone, the link's id with the real link secret,
  // the player's id without a key, and the player's id with a wrong key of the right length.
  for (const std::string& hello :
       {std::string("GS-link"), std::string("GS-link_") + kSecret, std::string("p1"), "p1_" + std::string(32, 'f')})
    attacker.sendUdpHello(hello);
  FrameTestClient owner(FrameTestClient::Kind::Udp, gamePort);
  owner.sendUdpHello("p1_" + key);
  // The owner's hello was sent after the four others, so once it is answered the server has had
  // time to answer those too, and the empty frame list below means something.
  ASSERT_TRUE(frameOf(owner, 1)) << game->log();
  EXPECT_TRUE(waitUntil([&] { return game->log().find("Refused a UDP hello for a link's id") != std::string::npos; }))
      << game->log();
  attacker.poll();
  EXPECT_TRUE(attacker.frames.empty()) << "no welcome, no assign_ID for a hello without the key";

  // The link's slot never speaks UDP: a forged join_room sent as that slot is not heard.
  Packet forged(4);
  forged.Write(R"({"type":"join_room","ConnectionId":"","roomInfo":"{}","playerData":"{}"})");
  attacker.send(forged, 1);
  attacker.send(forged, 2);
  // Nothing visible happens when a datagram is ignored, so there is no condition to poll for and a
  // fixed pause has to do.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the datagrams reach the server
  EXPECT_EQ(game->log().find("Join Room"), std::string::npos) << game->log();
}

TEST_F(ServerHardeningE2eTest, ConnectionsThatDoNotRegisterAreBoundedInNumberTimeAndFrameSize) {
  startGame({"--max-players", "100", "--max-pending-per-address", "3", "--register-timeout-seconds", "1",
             "--max-frame-bytes-before-registration", "1024"});
  std::vector<std::unique_ptr<FrameTestClient>> idle;
  for (int i = 0; i < 3; ++i) {
    idle.push_back(std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, gamePort));
    // Waiting for the server's first frame makes sure each of the three is accepted and counted
    // before the fourth connects.
    ASSERT_TRUE(frameOf(*idle.back(), 1));
  }
  FrameTestClient fourth(FrameTestClient::Kind::Tcp, gamePort);
  EXPECT_TRUE(closedSoon(fourth)) << "a fourth unregistered connection from one address";
  // Their closing also frees the places for the connections made further down, which come from the
  // same address.
  for (auto& c : idle) EXPECT_TRUE(closedSoon(*c)) << "not registered within 1 s";
  // The 1 s registration limit would close the fourth connection as well, so only this line shows
  // that the count was the reason.
  EXPECT_THAT(game->log(), HasSubstr("wait for their registration already"));

  Packet large(2);
  // 2000 characters are well above the limit of 1024 bytes set for frames before registration.
  large.Write(std::string(2000, 'x'));
  FrameTestClient early(FrameTestClient::Kind::Tcp, gamePort);
  ASSERT_TRUE(frameOf(early, 1));
  early.send(large);
  EXPECT_TRUE(closedSoon(early)) << "a 2000-byte frame before registration";
  FrameTestClient player(FrameTestClient::Kind::Tcp, gamePort);
  ASSERT_EQ(handshake(player, "p1"), "p1");
  Packet same(2);
  same.Write(std::string(2000, 'x'));
  player.send(same);
  // 1.5 s is longer than the registration limit of 1 s, so this shows that neither that limit nor
  // the small frame size applies after registration.
  EXPECT_FALSE(closedSoon(player, 1.5)) << "the same frame from a registered player";
}

TEST_F(ServerHardeningE2eTest, OutOfDescriptorsTheServerPausesAcceptingWithOneLineAndRecovers) {
  // The pending limits are far above the 80 connections and the timeout is long, so nothing but
  // the 40 descriptors can stop the server from accepting.
  startGame(
      {"--max-pending-per-address", "500", "--max-pending-connections", "500", "--register-timeout-seconds", "60"},
      /*fileLimit=*/40);
  std::vector<std::unique_ptr<FrameTestClient>> flood;
  // Twice as many connections as the server may have descriptors, some of which it already uses
  // for its own files and sockets.
  for (int i = 0; i < 80; ++i) flood.push_back(std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, gamePort));
  ASSERT_TRUE(waitUntil([&] { return game->log().find("Too many open files") != std::string::npos; })) << game->log();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // a spinning accept loop would log thousands meanwhile
  // The failure lasts through the 2 s pause, yet it may be logged once only. The output on a
  // mismatch is cut to 2000 characters because a log with a line per attempt would be huge.
  EXPECT_EQ(countOf(game->log(), "accept failed"), 1) << game->log().substr(0, 2000);

  flood.clear();  // the load goes: descriptors come back and so do accepts
  FrameTestClient later(FrameTestClient::Kind::Tcp, gamePort);
  // A full handshake, and not just a connection, shows that the server accepts and serves again.
  EXPECT_EQ(handshake(later, "p1"), "p1") << game->log().substr(0, 2000);
}

TEST_F(ServerHardeningE2eTest, AMasterWhoseSecretDiffersIsNamedOnBothServersAndThePlayerGetsRoomFailed) {
  startGame({});
  writeSettings("other.json", R"({"linkSecret": "another-secret-entirely-0123"})");
  startMaster("other.json");
  // This line appears although the secrets differ, so a registered GS- id does not show that the
  // game server takes rooms from that master. The refusal comes out with the room search below.
  ASSERT_TRUE(waitUntil([&] { return game->log().find("Player Added with ID :: GS-") != std::string::npos; }));
  FrameTestClient player(FrameTestClient::Kind::Tcp, masterPort);
  ASSERT_EQ(handshake(player, "alice"), "alice");
  sendLayer(player, R"({"type":"find_room","ConnectionId":"alice","maxPlayers":6,"parameters":{"game":"points"}})");
  std::optional<std::string> failed;
  waitUntil([&] {
    player.poll();
    failed = player.takeLayerMessage(R"("type":"room_failed")");
    return failed.has_value();
  });
  ASSERT_TRUE(failed) << master->log() << game->log();
  // The player is told the reason without any mention of secrets, while each server's own log
  // names the mismatch for its operator.
  EXPECT_THAT(*failed, HasSubstr("the game server did not accept this master server"));
  EXPECT_THAT(game->log(), HasSubstr("secrets differ"));
  EXPECT_THAT(master->log(), HasSubstr("refused this master's link: the two servers' linkSecret differ"));
}

TEST_F(ServerHardeningE2eTest, APlayerOpeningRoomAfterRoomGetsRoomFailedPastTheLimit) {
  startGame({});
  startMaster("servers.json", {"--max-rooms-per-player-per-minute", "2"});
  ASSERT_TRUE(waitUntil([&] { return game->log().find("Player Added with ID :: GS-") != std::string::npos; }))
      << game->log() << master->log();
  FrameTestClient player(FrameTestClient::Kind::Tcp, masterPort);
  ASSERT_EQ(handshake(player, "alice"), "alice");
  std::vector<std::string> answers;
  for (int table = 0; table < 3; ++table) {
    // The table number differs in each search, giving "parameters":{"table":"0"}, then "1" and
    // "2". No search fits a room opened before, so each one asks for a new room and counts against
    // the limit of 2.
    sendLayer(player, R"({"type":"find_room","ConnectionId":"alice","maxPlayers":6,"parameters":{"table":")" +
                          std::to_string(table) + "\"}}");
    std::optional<std::string> answer;
    waitUntil([&] {
      player.poll();
      answer = player.takeLayerMessage(R"("type":"room_)");
      return answer.has_value();
    });
    // Each answer is awaited before the next search goes out, so answers[i] belongs to table i and
    // the third is the one past the limit.
    ASSERT_TRUE(answer) << master->log();
    answers.push_back(*answer);
  }
  EXPECT_THAT(answers[0], HasSubstr(R"("type":"room_success")"));
  EXPECT_THAT(answers[1], HasSubstr(R"("type":"room_success")"));
  EXPECT_THAT(answers[2], HasSubstr(R"("reason":"too many new rooms: at most 2 a minute")"));
}

// A master that comes up before its game server holds a room search until its link registers.
TEST_F(ServerHardeningE2eTest, ARoomSearchBeforeTheGameServerIsUpIsPlacedOnceTheLinkRegisters) {
  // Chosen before any game server exists, because the master needs an address for its
  // --game-server flag.
  gamePort = freePort();
  startMaster("servers.json");
  FrameTestClient player(FrameTestClient::Kind::Tcp, masterPort);
  ASSERT_EQ(handshake(player, "alice"), "alice");
  sendLayer(player, R"({"type":"find_room","ConnectionId":"alice","maxPlayers":6,"parameters":{"game":"points"}})");
  // The wait must run out empty; a room_failed would match as well and fail the check.
  EXPECT_FALSE(roomAnswer(player, 0.5)) << "no game server yet: no answer, and no failure either";

  // The server has to come up on the very port the master was given, or the link would never find
  // it.
  startGame({}, 0, "servers.json", gamePort);
  // 10 s leave the master time to try its link again and then place the search it has held.
  const auto answer = roomAnswer(player, 10);
  ASSERT_TRUE(answer) << master->log();
  EXPECT_THAT(*answer, HasSubstr(R"("type":"room_success")"));
  EXPECT_THAT(*answer, HasSubstr(R"("Port":)" + std::to_string(gamePort)));
}

TEST_F(ServerHardeningE2eTest, ARoomSearchNoGameServerLinkTakesInTimeGetsRoomFailed) {
  gamePort = freePort();  // nothing listens there
  // The short limit makes the master give up after 1 s, well within the 5 s the answer is given
  // below.
  startMaster("servers.json", {"--link-wait-seconds", "1"});
  FrameTestClient player(FrameTestClient::Kind::Tcp, masterPort);
  ASSERT_EQ(handshake(player, "alice"), "alice");
  sendLayer(player, R"({"type":"find_room","ConnectionId":"alice","maxPlayers":6,"parameters":{"game":"points"}})");
  const auto answer = roomAnswer(player, 5);
  ASSERT_TRUE(answer) << master->log();
  EXPECT_THAT(*answer, HasSubstr(R"("type":"room_failed")"));
  // The failure hands back the parameters of the search, so a client can tell which one it belongs
  // to.
  EXPECT_THAT(*answer, HasSubstr(R"("reason":"no game server is available","parameters":{"game":"points"})"));
  EXPECT_THAT(master->log(),
              HasSubstr("No game server link registered within 1 s: the room for alice cannot be placed"));
}

// The secrets here are of a wrong type or hold a character outside ASCII. Each must stop the start
// with exit code 2 and a line naming the setting, and the value itself must stay out of the log
// even though it is what the error is about.
TEST_F(ServerHardeningE2eTest, SecretsThatCouldNeverWorkStopTheStartWithALineThatDoesNotShowThem) {
  struct Case {
    std::string json;
    std::string line;
  };
  const std::vector<Case> cases = {
      {R"({"linkSecret": 123456789012345678901})", R"(bad setting "linkSecret")"},
      {R"({"linkSecret": ["hardening-secret-in-a-list"]})", R"(bad setting "linkSecret")"},
      {R"({"linkSecret": "hardening-sécret-0123456789"})", "linkSecret: only printable ASCII"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string file = "bad" + std::to_string(i) + ".json";
    writeSettings(file, cases[i].json);
    // Held in a local and not in `game`, so TearDown does not expect exit code 0 from it.
    ChildProcess bad(TP_GAME_SERVER, {"--config", (dir / file).string(), "--port", "0"},
                     (dir / ("bad" + std::to_string(i) + ".log")).string());
    EXPECT_EQ(bad.wait(), 2) << cases[i].json;
    EXPECT_THAT(bad.log(), HasSubstr(cases[i].line)) << cases[i].json;
    // Every log is searched for all three values. The last is only the tail of the third secret,
    // so a message that prints just the part after the odd character is caught too.
    for (const char* value : {"123456789012345678901", "hardening-secret-in-a-list", "0123456789"})
      EXPECT_EQ(bad.log().find(value), std::string::npos) << bad.log();
  }
  // A folder can be opened on some systems without an error until it is read, so it is checked as
  // a case of its own and the message must give the path and the reason.
  ChildProcess folder(TP_GAME_SERVER, {"--config", dir.string(), "--port", "0"}, (dir / "folder.log").string());
  EXPECT_EQ(folder.wait(), 2);
  EXPECT_THAT(folder.log(), HasSubstr("cannot read settings file " + dir.string() + ": it is a directory"));
}

}  // namespace
}  // namespace Corvane::test
