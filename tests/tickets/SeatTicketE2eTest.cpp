// Seat tickets on the real master and game server programs: with requireTickets a player
// registers only with a valid ticket for their own id, impostors are turned away without
// touching the real player's seat, links between the servers still work, and without
// requireTickets bare ids register as before. No ticket ever reaches a log.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/net/server/FrameTestClient.hpp"
#include "tests/support/PollUntil.hpp"

#include "common/tickets/SeatTicket.hpp"
#include "net/shared/Packet.hpp"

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

constexpr const char* kLinkSecret = "ticket-test-link-secret-0123456789";
// 64 hex digits, so 32 bytes once decoded, the least length the servers take. SetUp writes the
// same digits to seat.key, so tickets signed here through key() check on both servers.
const std::string kKeyHex = "0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff0";

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }  // polling files and sockets

// Decoded once, on the first call, two digits to a byte; the reference stays valid for the rest of
// the run. The result of fromBytes is dereferenced unchecked, so kKeyHex has to stay a key it
// accepts.
const tp::tickets::SeatTicketKey& key() {
  static const auto k = [] {
    std::string bytes;
    for (std::size_t i = 0; i < kKeyHex.size(); i += 2)
      bytes.push_back(static_cast<char>(std::stoi(kKeyHex.substr(i, 2), nullptr, 16)));
    return *tp::tickets::SeatTicketKey::fromBytes(bytes);
  }();
  return k;
}

// A negative `secondsFromNow` gives a properly signed ticket that has already run out: -300
// expired five minutes ago. The default lasts ten minutes, longer than the waits of a test.
std::string ticketFor(const std::string& userId, std::int64_t secondsFromNow = 600) {
  return tp::tickets::issueSeatTicket(key(), userId, tp::tickets::unixSecondsNow() + secondsFromNow);
}

// Gives each test its own folder, key file and server processes. Tests register through
// registerAs, which notes what was sent after the id in `issued`, and TearDown then searches both
// server logs for it.
class SeatTicketE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run side by side out of each other's files;
    // leftovers under the same name are cleared first.
    dir = fs::temp_directory_path() / ("tp-tickets-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ownerOnly("servers.json", std::string(R"({"linkSecret": ")") + kLinkSecret + "\"}");
    ownerOnly("seat.key", kKeyHex + "\n");
  }
  // A server is stopped before its log is read, so lines written while shutting down are searched
  // too. The pointers are null in a test that never calls startServers. The folder goes last
  // because the logs live in it.
  void TearDown() override {
    for (auto* process : {master.get(), game.get()}) {
      if (!process) continue;
      if (process->running()) {
        EXPECT_EQ(process->stop(), 0) << process->log();
      }
      const std::string log = process->log();
      for (const auto& ticket : issued) {
        EXPECT_EQ(log.find(ticket), std::string::npos) << "a ticket in the log";
        // The signature is the last 64 characters of a ticket and is searched for alone, in case a
        // log cuts the ticket up. Shorter texts, such as the impostor's 35 characters around the
        // link secret, have no such tail, and the subtraction would wrap around.
        if (ticket.size() >= 64) {
          EXPECT_EQ(log.find(ticket.substr(ticket.size() - 64)), std::string::npos) << "a ticket's signature";
        }
      }
      EXPECT_EQ(log.find(kLinkSecret), std::string::npos);
    }
    fs::remove_all(dir);
  }

  // The temporary stream closes at the end of its statement, so the content is on disk before the
  // mode changes. `replace` drops group and other access, without which the servers refuse a key
  // file.
  void ownerOnly(const std::string& name, const std::string& content) {
    std::ofstream(dir / name) << content;
    fs::permissions(dir / name, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  }

  // Port 0 lets the system pick a free port, which the server reports through its port file. Trace
  // level gives the log search in TearDown the most to look through.
  std::vector<std::string> common(const std::string& name, bool requireTickets) {
    return {"--config",
            (dir / "servers.json").string(),
            "--port",
            "0",
            "--port-file",
            (dir / (name + ".port")).string(),
            "--bind-address",
            "127.0.0.1",
            "--log-level",
            "trace",
            "--seat-ticket-key-file",
            (dir / "seat.key").string(),
            "--require-tickets",
            requireTickets ? "true" : "false"};
  }

  // The game server starts first because the master needs its actual port for --game-server.
  void startServers(bool requireTickets) {
    auto gameArgs = common("gs", requireTickets);
    gameArgs.insert(gameArgs.end(), {"--room-logic", "relay"});
    game = std::make_unique<ChildProcess>(TP_GAME_SERVER, gameArgs, (dir / "gs.log").string());
    gamePort = readPortFile(dir / "gs.port");
    ASSERT_GT(gamePort, 0) << game->log();
    auto masterArgs = common("ms", requireTickets);
    masterArgs.insert(masterArgs.end(), {"--game-server", "127.0.0.1:" + std::to_string(gamePort)});
    master = std::make_unique<ChildProcess>(TP_MASTER_SERVER, masterArgs, (dir / "ms.log").string());
    masterPort = readPortFile(dir / "ms.port");
    ASSERT_GT(masterPort, 0) << master->log();
  }

  // Empty when the time runs out or the peer closes first. The frame is taken before the close is
  // looked at, so one that arrived just ahead of the close still counts.
  static std::optional<ReceivedFrame> frameOf(FrameTestClient& client, std::int32_t kind, double seconds = 5) {
    std::optional<ReceivedFrame> got;
    tp::test::pollUntil(
        [&] {
          client.poll();
          got = client.take(kind);
          return got.has_value() || client.closedByPeer();
        },
        pause, seconds);
    return got;
  }

  // Registers as `text`; the connection id of assign_ID, or what went wrong.
  std::string registerAs(FrameTestClient& client, const std::string& text) {
    // Everything after the first underscore is noted: "alice_" and a ticket notes the ticket,
    // while a bare "alice" notes nothing.
    if (text.find('_') != std::string::npos) issued.push_back(text.substr(text.find('_') + 1));
    return registerOverStream(client, text, [&](std::int32_t kind) { return frameOf(client, kind); }).id;
  }

  // The layer's echo: answered only while `client` is the registered owner of its slot.
  static bool echoes(FrameTestClient& client, const std::string& id) {
    Packet check(4);
    const std::string json = R"({"type":"server_check","ConnectionId":")" + id + "\"}";
    check.Write(json);
    client.send(check);
    std::optional<std::string> back;
    tp::test::pollUntil(
        [&] {
          client.poll();
          back = client.takeLayerMessage("server_check");
          return back.has_value() || client.closedByPeer();
        },
        pause);
    // An empty optional never equals a string, so a timeout or a closed connection gives false.
    return back == json;
  }

  fs::path dir;
  std::unique_ptr<ChildProcess> game, master;
  int gamePort = 0, masterPort = 0;
  std::vector<std::string> issued;
};

TEST_F(SeatTicketE2eTest, ImpostorsAreRefusedOnBothServersAndTheRealPlayerKeepsTheSeat) {
  startServers(/*requireTickets=*/true);
  std::string tampered = ticketFor("alice");
  // Swaps one hex digit inside the signature for a different one, 'a' for 'b' and anything else
  // for 'a'. Length and shape stay right, so only the signature check can refuse it.
  tampered[tampered.size() - 5] = tampered[tampered.size() - 5] == 'a' ? 'b' : 'a';
  struct Impostor {
    const char* what;
    std::string text;
  };
  // Each entry claims the id alice, whose seat is taken at the time, so a wrongly accepted one
  // would show on the real player's slot.
  const std::vector<Impostor> impostors = {
      {"bare id", "alice"},
      {"expired ticket", "alice_" + ticketFor("alice", -300)},
      {"ticket of another id", "alice_" + ticketFor("bob")},
      {"tampered ticket", "alice_" + tampered},
      {"the link secret of the servers", std::string("alice_x") + kLinkSecret},
  };
  for (const auto& [name, port, process] :
       {std::tuple{"master", masterPort, master.get()}, std::tuple{"game", gamePort, game.get()}}) {
    SCOPED_TRACE(name);
    FrameTestClient alice(FrameTestClient::Kind::Tcp, port);
    ASSERT_EQ(registerAs(alice, "alice_" + ticketFor("alice")), "alice") << process->log();
    for (const auto& impostor : impostors) {
      FrameTestClient intruder(FrameTestClient::Kind::Tcp, port);
      EXPECT_EQ(registerAs(intruder, impostor.text), "closed") << impostor.what;
    }
    EXPECT_TRUE(echoes(alice, "alice")) << "the real player's slot still answers: " << process->log();
    EXPECT_THAT(process->log(), HasSubstr("Refused the registration of \"alice\""));
    // Checked while alice is still connected, before her own close below.
    EXPECT_EQ(process->log().find("Player + alice Removed"), std::string::npos) << process->log();

    // Reconnecting with a fresh ticket takes the seat back.
    alice.close();
    FrameTestClient again(FrameTestClient::Kind::Tcp, port);
    EXPECT_EQ(registerAs(again, "alice_" + ticketFor("alice")), "alice") << process->log();
    EXPECT_TRUE(echoes(again, "alice"));
  }
}

TEST_F(SeatTicketE2eTest, TicketedPlayersAreMatchedIntoRoomsThroughTheLinkWhileTicketsAreRequired) {
  startServers(/*requireTickets=*/true);
  FrameTestClient alice(FrameTestClient::Kind::Tcp, masterPort);
  ASSERT_EQ(registerAs(alice, "alice_" + ticketFor("alice")), "alice");
  // The master's link registered on the game server (as the game server's own prefix).
  ASSERT_TRUE(
      tp::test::pollUntil([&] { return game->log().find("Player Added with ID :: GS-") != std::string::npos; }, pause))
      << game->log() << master->log();
  Packet find(4);
  find.Write(R"({"type":"find_room","ConnectionId":"alice","maxPlayers":2,"parameters":{"game":"points"}})");
  alice.send(find);
  std::optional<std::string> answer;
  tp::test::pollUntil(
      [&] {
        alice.poll();
        // Matches any type that begins with "room_", so a refusal also ends the wait and is
        // reported by the check for room_success instead of a timeout.
        answer = alice.takeLayerMessage(R"("type":"room_)");
        return answer.has_value();
      },
      pause);
  ASSERT_TRUE(answer) << master->log() << game->log();
  EXPECT_THAT(*answer, HasSubstr(R"("type":"room_success")")) << master->log() << game->log();
  FrameTestClient seat(FrameTestClient::Kind::Tcp, gamePort);
  EXPECT_EQ(registerAs(seat, "alice_" + ticketFor("alice")), "alice") << game->log();
}

TEST_F(SeatTicketE2eTest, WithoutRequireTicketsBareIdsAndTicketsBothRegisterTheBareId) {
  startServers(/*requireTickets=*/false);
  for (int port : {masterPort, gamePort}) {
    FrameTestClient bare(FrameTestClient::Kind::Tcp, port);
    EXPECT_EQ(registerAs(bare, "carol"), "carol");
    FrameTestClient ticketed(FrameTestClient::Kind::Tcp, port);
    EXPECT_EQ(registerAs(ticketed, "dave_" + ticketFor("dave")), "dave");
    FrameTestClient stale(FrameTestClient::Kind::Tcp, port);
    // With tickets optional, an expired one doesn't turn the player away: the id before the
    // underscore registers as if it were bare.
    EXPECT_EQ(registerAs(stale, "erin_" + ticketFor("erin", -300)), "erin") << "a ticket that does not check";
    FrameTestClient guest(FrameTestClient::Kind::Tcp, port);
    // Here the server makes up the id, and its first letter tells which server did.
    EXPECT_THAT(registerAs(guest, "needID"), ::testing::StartsWith(port == masterPort ? "M" : "G"));
  }
}

TEST_F(SeatTicketE2eTest, SettingsThatCannotCheckTicketsStopTheStart) {
  // 62 digits decode to 31 bytes, one short of the least length.
  ownerOnly("short.key", std::string(62, 'a'));
  ownerOnly("shared.key", kKeyHex);
  // The key itself is good, so the added group read bit is the only reason to refuse this file.
  fs::permissions(dir / "shared.key", fs::perms::group_read, fs::perm_options::add);
  struct Case {
    std::vector<std::string> flags;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"--require-tickets", "true"}, "requireTickets: needs seatTicketKeyFile"},
      {{"--seat-ticket-key-file", (dir / "short.key").string()}, "shorter than 32 bytes"},
      {{"--seat-ticket-key-file", (dir / "shared.key").string()}, "readable by its owner only"},
      {{"--seat-ticket-key-file", (dir / "missing.key").string()}, "cannot read the seat ticket key file"},
  };
  for (const char* program : {TP_GAME_SERVER, TP_MASTER_SERVER}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      std::vector<std::string> args{"--config", (dir / "servers.json").string(), "--port", "0"};
      args.insert(args.end(), cases[i].flags.begin(), cases[i].flags.end());
      ChildProcess bad(program, args, (dir / ("bad" + std::to_string(i) + ".log")).string());
      // The program has to end by itself with code 2, as nothing here stops it.
      EXPECT_EQ(bad.wait(), 2) << program << " " << cases[i].line;
      EXPECT_THAT(bad.log(), HasSubstr(cases[i].line)) << program;
      // Matters most for shared.key, which holds the full key and is named in the error.
      EXPECT_EQ(bad.log().find(kKeyHex), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace Corvane::test
