// The local game on real programs: the back end, a master server and a game server with the
// table logic on loopback, and tp-client --autoplay playing one deal against a computer player.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>

namespace Velmora::test {
namespace {

using Corvane::test::ChildProcess;
namespace fs = std::filesystem;

class AutoplayE2eTest : public ::testing::Test {
 protected:
  // Starts a server that writes its port to a file; the port, or 0.
  int startServer(std::unique_ptr<ChildProcess>& child, const char* program, const std::string& name,
                  std::vector<std::string> arguments) {
    const fs::path portFile = folder.path() / (name + ".port");
    arguments.insert(arguments.end(), {"--port", "0", "--bind-address", "127.0.0.1", "--port-file", portFile.string()});
    child = std::make_unique<ChildProcess>(program, arguments, (folder.path() / (name + ".log")).string());
    int port = 0;
    tp::test::pollUntil(
        [&] {
          std::ifstream in(portFile);
          return static_cast<bool>(in >> port) && port > 0;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, 15.0);
    return port;
  }

  void SetUp() override {
    const fs::path secrets = folder.path() / "servers.json";
    std::ofstream(secrets) << R"({"linkSecret": "autoplay-e2e-link-secret-42"})";
    fs::permissions(secrets, fs::perms::owner_read | fs::perms::owner_write);
    gamePort = startServer(game, TP_GAME_SERVER_PATH, "game",
                           {"--config",
                            secrets.string(),
                            "--audit-log-path",
                            (folder.path() / "audit.log").string(),
                            "--turn-seconds",
                            "10",
                            "--alert-clock-seconds",
                            "3",
                            "--deal-animation-seconds",
                            "0.2",
                            "--prepare-seconds",
                            "0.2",
                            "--result-pause-seconds",
                            "0.2",
                            "--bot-think-min-seconds",
                            "0.01",
                            "--bot-think-max-seconds",
                            "0.03",
                            "--bot-first-drop-points",
                            "0"});
    ASSERT_GT(gamePort, 0) << game->log();
    masterPort = startServer(master, TP_MASTER_SERVER_PATH, "master",
                             {"--config", secrets.string(), "--game-server", "127.0.0.1:" + std::to_string(gamePort)});
    ASSERT_GT(masterPort, 0) << master->log();
    backendPort = startServer(backend, TP_BACKEND_PATH, "backend",
                              {"--database", (folder.path() / "backend.sqlite").string(), "--data-folder",
                               (folder.path() / "backend").string(), "--latest-version", "1.0.0"});
    ASSERT_GT(backendPort, 0) << backend->log();
  }

  void TearDown() override {
    for (auto* child : {&backend, &master, &game}) {
      if (*child) {
        EXPECT_EQ((*child)->stop(), 0) << (*child)->log();
      }
    }
  }

  tp::test::TempFolder folder;
  std::unique_ptr<ChildProcess> game, master, backend;
  int gamePort = 0, masterPort = 0, backendPort = 0;
};

TEST_F(AutoplayE2eTest, AGuestPlaysOneDealToItsResultAndExitsZero) {
  ChildProcess client(
      TP_CLIENT_PATH,
      {"--autoplay", "true", "--backend-address", "http://127.0.0.1:" + std::to_string(backendPort), "--data-folder",
       (folder.path() / "client").string(), "--version", "1.0.0", "--use-local-ip", "true", "--master-server-ip",
       "127.0.0.1", "--master-server-port", std::to_string(masterPort), "--autoplay-seconds", "60"},
      (folder.path() / "client.log").string());
  EXPECT_EQ(client.wait(), 0) << client.log();
  const std::string log = client.log();
  std::smatch line;
  ASSERT_TRUE(std::regex_search(log, line, std::regex(R"(result: winner=(.+) points: (.+)=(\d+), (.+)=(\d+) me=(.+))")))
      << log;
  // The winner is one of the two seats and has 0 points.
  const std::string winner = line[1];
  const bool firstWon = line[2] == winner && line[3] == "0";
  const bool secondWon = line[4] == winner && line[5] == "0";
  EXPECT_TRUE(firstWon || secondWon) << line[0];
  EXPECT_TRUE(line[6] == line[2] || line[6] == line[4]) << line[0];
}

TEST_F(AutoplayE2eTest, WithoutABackEndTheRunEndsUnfinishedWithExitOne) {
  backend->stop();
  backend.reset();
  ChildProcess client(TP_CLIENT_PATH,
                      {"--autoplay", "true", "--backend-address", "http://127.0.0.1:" + std::to_string(backendPort),
                       "--data-folder", (folder.path() / "client").string(), "--autoplay-seconds", "2"},
                      (folder.path() / "client.log").string());
  EXPECT_EQ(client.wait(), 1) << client.log();
  EXPECT_NE(client.log().find("result: unfinished"), std::string::npos) << client.log();
}

}  // namespace
}  // namespace Velmora::test
