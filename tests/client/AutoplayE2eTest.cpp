// The local game on real programs: the back end, a master server and a game server with the
// table logic on loopback, and tp-client --autoplay playing one deal against a computer player
// through its own screens.

#include "tests/client/LocalGame.hpp"
#include "tests/e2e/ChildProcess.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace Velmora::test {
namespace {

using Corvane::test::ChildProcess;

class AutoplayE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(game.ok()) << game.logs(); }
  void TearDown() override { EXPECT_TRUE(game.stop()) << game.logs(); }

  tp::test::TempFolder folder;
  LocalGame game{folder.path()};
};

TEST_F(AutoplayE2eTest, AGuestPlaysOneDealToItsResultAndExitsZero) {
  ChildProcess client(
      TP_CLIENT_PATH,
      {"--autoplay", "true", "--backend-address", game.backendUrl(), "--data-folder",
       (folder.path() / "client").string(), "--version", "1.0.0", "--use-local-ip", "true", "--master-server-ip",
       "127.0.0.1", "--master-server-port", std::to_string(game.masterPort), "--autoplay-seconds", "120"},
      (folder.path() / "client.log").string());
  EXPECT_EQ(client.wait(130), 0) << client.log();  // past its autoplay limit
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
  // The table named the guest as its profile says: the name saved on the profile form.
  std::smatch saved;
  ASSERT_TRUE(std::regex_search(log, saved, std::regex(R"(saved the guest's profile as (\S+))"))) << log;
  EXPECT_EQ(line[6], saved[1].str()) << line[0];
  // It got there as a person does: the login screen, the new guest's profile in the lobby, the
  // room list's free room and the table screen, in that order.
  std::size_t at = 0;
  for (const char* step : {"Screen :: LoginScene", "Screen :: MainScene", "autoplay :: saved the guest's profile",
                           "autoplay :: joining the free points room for 2 players", "Screen :: GameScene",
                           "Declared from OnClickDeclare", "result: winner="}) {
    at = log.find(step, at);
    ASSERT_NE(at, std::string::npos) << step << " missing or out of order\n" << log;
  }
  // At the default level the networking layer's line per frame (a ping every half second or
  // so at the table) stays out of the log.
  EXPECT_EQ(log.find("PcketID=>"), std::string::npos);
  EXPECT_EQ(log.find("Json sent ::"), std::string::npos);
}

TEST_F(AutoplayE2eTest, WithoutABackEndTheRunEndsUnfinishedWithExitOne) {
  EXPECT_EQ(game.stopBackend(), 0);
  ChildProcess client(TP_CLIENT_PATH,
                      {"--autoplay", "true", "--backend-address", game.backendUrl(), "--data-folder",
                       (folder.path() / "client").string(), "--autoplay-seconds", "2"},
                      (folder.path() / "client.log").string());
  EXPECT_EQ(client.wait(), 1) << client.log();
  EXPECT_NE(client.log().find("result: unfinished"), std::string::npos) << client.log();
}

}  // namespace
}  // namespace Velmora::test
