// TLS through real programs: a master server and a game server started with a test CA's
// certificate, and the client facade of this process trusting that CA. The player's
// connections to both servers and the master's link to the game server all run over TLS.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/net/tls/TestCertificates.hpp"

#include "net/client/Client.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/Room.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/SteadyClock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace Corvane::test {
namespace {

namespace fs = std::filesystem;

// Both servers read this from the same settings file, so the master's link and the game server
// agree on it.
constexpr const char* kLinkSecret = "tls-e2e-link-secret-0123456789";

enum class Mode { tcp, webSocket };

// Runs each test against two server processes and one client in this process. The client moves on
// only while pumpUntil runs frames, so a test has to wait through that method and not by sleeping.
class TlsE2eTest : public ::testing::TestWithParam<Mode> {
 protected:
  // The game server starts first because the master needs its port on the command line. Both are
  // given port 0 and report the real port through a file. A test body starts only after the
  // master's link is registered.
  void SetUp() override {
    {
      // The inner block closes the stream, so the settings are fully written before a server reads
      // them.
      std::ofstream out(settingsFile());
      out << R"({"linkSecret": ")" << kLinkSecret << R"(", "tls": true, "tlsCertificateFile": ")"
          << certificates.serverCertificateFile() << R"(", "tlsPrivateKeyFile": ")" << certificates.serverKeyFile()
          << R"(", "tlsCaFile": ")" << certificates.caFile() << R"("})";
    }
    // The file holds the link secret, so only its owner may read or write it.
    fs::permissions(settingsFile(), fs::perms::owner_read | fs::perms::owner_write);
    // The same parameter sets the servers' flag here and the client's switch below; the two sides
    // must use the same transport.
    const std::string webSocket = GetParam() == Mode::webSocket ? "true" : "false";
    game = std::make_unique<ChildProcess>(
        TP_GAME_SERVER,
        std::vector<std::string>{"--config", settingsFile(), "--port", "0", "--port-file", file("gs.port"),
                                 "--log-level", "debug", "--bind-address", "127.0.0.1", "--web-socket", webSocket,
                                 "--room-logic", "relay"},
        file("gs.log"));
    const int gamePort = readPortFile(file("gs.port"));
    // A failed assertion leaves SetUp early and skips the test body, but TearDown still runs. That
    // is why TearDown checks both process pointers.
    ASSERT_GT(gamePort, 0) << game->log();
    master = std::make_unique<ChildProcess>(
        TP_MASTER_SERVER,
        std::vector<std::string>{"--config", settingsFile(), "--port", "0", "--port-file", file("ms.port"),
                                 "--log-level", "debug", "--bind-address", "127.0.0.1", "--web-socket", webSocket,
                                 "--game-server", "127.0.0.1:" + std::to_string(gamePort)},
        file("ms.log"));
    masterPort = readPortFile(file("ms.port"));
    ASSERT_GT(masterPort, 0) << master->log();
    // The master's TLS link has registered on the game server.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // The master's port file does not show that its link is up, so the game server's log is
    // searched until the registration line appears, for at most 15 seconds.
    while (game->log().find("Player Added with ID :: GS-") == std::string::npos) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << master->log() << game->log();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling the log
    }

    SharedVariables::setManagerSwitches(GetParam() == Mode::webSocket, false);
    NetworkChecker::attachFrameLoop(loop);
    // The hook makes the client work once in each frame that pumpUntil runs.
    loop.addFrameHook([] { Client::StartListning(); });
    Client::onLog.add([this](const std::string& line) { clientLog.push_back(line); });
  }

  // The client goes first, then the servers in the reverse order of their start, so the master is
  // stopped while the game server it links to still runs. Each stop must return 0.
  void TearDown() override {
    Client::reset();
    ThreadManager::reset();
    SharedVariables::reset();
    if (master) {
      EXPECT_EQ(master->stop(), 0) << master->log();
    }
    if (game) {
      EXPECT_EQ(game->stop(), 0) << game->log();
    }
  }

  void trust(const std::string& caFile, const std::string& hostName) {
    TlsSettings tls;
    tls.enabled = true;
    tls.caFile = caFile;
    tls.hostName = hostName;
    SharedVariables::setClientTls(tls);
    Client::Initialize("", "127.0.0.1", masterPort);
  }

  // Runs frames on the calling thread until done holds or the time is up. The condition is tested
  // after each frame, and the pause of up to 2 ms between frames ends early when work is queued.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 15) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      loop.runFrame();
      if (done()) return true;
      (void)ThreadManager::WaitForWork(std::chrono::milliseconds(2));
    }
    return false;
  }

  [[nodiscard]] std::string settingsFile() const { return file("servers.json"); }
  [[nodiscard]] std::string file(const std::string& name) const { return (folder.path() / name).string(); }

  // Declared before the processes and so destroyed after them: their settings, certificates and
  // logs stay on disk as long as they may run.
  tp::test::TempFolder folder;
  TestCertificates certificates;
  std::unique_ptr<ChildProcess> game;
  std::unique_ptr<ChildProcess> master;
  int masterPort = 0;
  // The loop is built with this clock, so the clock has to be declared first.
  tp::engine::SteadyClock clock;
  tp::engine::FrameLoop loop{clock};
  std::vector<std::string> clientLog;
};

TEST_P(TlsE2eTest, APlayerTrustingTheCaIsSeatedThroughTheMastersTlsLinkAndHeardBack) {
  trust(certificates.caFile(), "");
  Client::ConnectToServer("127.0.0.1", masterPort, {}, true, "alice");
  ASSERT_TRUE(pumpUntil([] { return Client::isMasterConnected() && Client::MyID() == "alice"; })) << master->log();

  std::shared_ptr<Room> joined;
  GameRooms::OnRoomJoined.add([&](std::shared_ptr<Room> room) { joined = std::move(room); });
  GameRooms::FindRoom({{"game", "relay"}}, 6, 1, 30, 0);
  // Waits for both the room and the game server connection before anything is sent to the room.
  ASSERT_TRUE(pumpUntil([&] { return joined && Client::isGameServerConnected(); }))
      << ::testing::PrintToString(clientLog) << game->log();

  std::vector<std::string> heard;
  joined->AddPermanentResponseListener(
      "chat", OnServerResponse(this, "chat", [&](const std::string& json) { heard.push_back(json); }));
  // Sends again until something comes back: at most 50 tries with 0.2 seconds of frames each,
  // about 10 seconds. Several copies may arrive, so only an empty list is a failure.
  for (int attempt = 0; attempt < 50 && heard.empty(); ++attempt) {
    joined->sendData(R"({"type":"chat","ConnectionId":"alice","n":1})", ConnectionProtocols::TCP);
    (void)pumpUntil([&] { return !heard.empty(); }, 0.2);
  }
  EXPECT_FALSE(heard.empty()) << game->log();
}

TEST_P(TlsE2eTest, AClientExpectingAnotherHostNameIsRefusedWithOneClearLineAndKeepsTrying) {
  // The CA is the right one and only the expected name differs, so the refusal can come from the
  // name check alone.
  trust(certificates.caFile(), "wrong.example");
  Client::ConnectToServer("127.0.0.1", masterPort, {}, true, "alice");
  const std::string refusal = "Connect to 127.0.0.1:" + std::to_string(masterPort) +
                              " failed :: TLS handshake refused: the server's certificate is not for 'wrong.example'";
  // Looks for the refusal anywhere in a line, so text around it in the log does not matter.
  const auto refusals = [&] {
    return std::count_if(clientLog.begin(), clientLog.end(),
                         [&](const std::string& line) { return line.find(refusal) != std::string::npos; });
  };
  // The watch loop tries again as after a refused connect: a second refusal follows.
  ASSERT_TRUE(pumpUntil([&] { return refusals() >= 2; }, 20)) << ::testing::PrintToString(clientLog);
  EXPECT_FALSE(Client::isMasterConnected());
}

// Runs each test once per transport and names the runs by it, so a failure shows which transport
// broke.
INSTANTIATE_TEST_SUITE_P(Transports, TlsE2eTest, ::testing::Values(Mode::tcp, Mode::webSocket),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return info.param == Mode::tcp ? std::string("Tcp") : std::string("WebSocket");
                         });

}  // namespace
}  // namespace Corvane::test
