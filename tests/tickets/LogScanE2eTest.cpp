// Every program of the local game at trace level through a whole join and deal, with seat
// tickets required: the client signs in, is seated by both servers on its ticket and plays
// the deal to its result, then starts again signed in and is seated on a fresh ticket, and no
// line of any log holds a ticket, a session token, a one-time password, the ticket key, the
// link secret or the back end's server secret.

#include "tests/client/LocalGame.hpp"
#include "tests/e2e/ChildProcess.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

namespace Velmora::test {
namespace {

using Corvane::test::ChildProcess;
namespace fs = std::filesystem;

// 64 hex digits (a session token, a ticket's signature, a key) other than a deal's
// commitment, which the table publishes on purpose.
bool holdsLongHex(const std::string& line) {
  static const std::regex hex("[0-9a-fA-F]{64}");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), hex); it != std::sregex_iterator(); ++it) {
    const std::string before = line.substr(0, static_cast<std::size_t>(it->position()));
    if (!before.ends_with("commitment ") && !before.ends_with("\"commitment\":\"")) return true;
  }
  return false;
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(LogScanE2eTest, AFullJoinAndDealAtTraceLevelLogsNoTicketTokenOtpOrSecret) {
  tp::test::TempFolder folder;
  LocalGame game{folder.path(), {.requireTickets = true, .logLevel = "trace"}};
  ASSERT_TRUE(game.ok()) << game.logs();
  auto startClient = [&](const char* log) {
    return std::make_unique<ChildProcess>(
        TP_CLIENT_PATH,
        std::vector<std::string>{"--autoplay", "true", "--backend-address", game.backendUrl(), "--data-folder",
                                 (folder.path() / "client").string(), "--version", "1.0.0", "--use-local-ip", "true",
                                 "--master-server-ip", "127.0.0.1", "--master-server-port",
                                 std::to_string(game.masterPort), "--autoplay-seconds", "120", "--log-level", "trace"},
        (folder.path() / log).string());
  };
  // The first run signs in as a guest (its ticket comes with the answer) and plays the deal to
  // its result.
  {
    auto client = startClient("client-signs-in.log");
    EXPECT_EQ(client->wait(130), 0) << client->log();  // past its autoplay limit
    EXPECT_NE(client->log().find("result: winner="), std::string::npos) << "seated on its ticket and played";
  }
  // The second starts signed in from the stored profile and asks Login/SeatTicket for a fresh
  // one; once both servers have seated it on that ticket and its hand is dealt, the deal (as
  // the first run logged it) is left and the program quits.
  {
    auto client = startClient("client-signed-in.log");
    EXPECT_TRUE(
        tp::test::pollUntil([&] { return client->log().find(R"("type":"update_card_group")") != std::string::npos; },
                            [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }, 60.0))
        << "seated on the fresh ticket and dealt\n"
        << client->log();
    EXPECT_EQ(client->stop(), 1) << client->log();  // an autoplay stopped before its result
    EXPECT_NE(client->log().find("result: unfinished"), std::string::npos) << client->log();
  }
  EXPECT_TRUE(game.stop()) << game.logs();

  // What a secret looks like here: a seat ticket, a bearer value, a non-empty value of a
  // secret key (tokens, tickets, one-time passwords, passwords), the three configured secrets,
  // and long hex (holdsLongHex).
  const std::vector<std::pair<const char*, std::regex>> secrets = {
      {"seat ticket", std::regex(R"(1\.\d+\.[0-9a-f]{32}\.[0-9a-f]{64})")},
      {"bearer value", std::regex(R"(Bearer (?!\*\*\*)\S)")},
      {"secret key with a value",
       std::regex(R"#("(\w*[Tt]oken|\w*[Tt]icket|otp|OTP|[Pp]assword)"\s*:\s*"(?!\*\*\*")[^"])#")},
      {"link secret", std::regex("local-game-test-link-secret-42")},
      {"server secret", std::regex(LocalGame::serverSecret())},
      {"ticket key", std::regex(game.seatTicketKeyHex())},
  };
  std::size_t lines = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
    if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
    std::istringstream text(contentOf(entry.path()));
    for (std::string line; std::getline(text, line);) {
      ++lines;
      for (const auto& [what, pattern] : secrets)
        EXPECT_FALSE(std::regex_search(line, pattern)) << what << " in " << entry.path().filename() << ": " << line;
      EXPECT_FALSE(holdsLongHex(line)) << "64 hex digits in " << entry.path().filename() << ": " << line;
    }
  }
  EXPECT_GT(lines, 200u) << "trace level logs every step";
}

}  // namespace
}  // namespace Velmora::test
