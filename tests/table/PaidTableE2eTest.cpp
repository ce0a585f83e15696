// A paid points table on real programs: tp-backend, a master server and a game server with
// the table logic, two players speaking raw frames with tokens from a real sign-in. Entry
// fees are debited once, the winnings credited once, and the sum of the balances plus the
// house's share stays what the players deposited, also when the game server is killed with
// SIGKILL while the back end is down mid-settlement and started again. Every points deal
// holds its entry again, once per seated player.

#include "tests/backend/BackendProcess.hpp"
#include "tests/backend/HttpTestClient.hpp"
#include "tests/e2e/ChildProcess.hpp"
#include "tests/e2e/LinkedServers.hpp"
#include "tests/net/server/FrameTestClient.hpp"

#include "common/json/JsonRecord.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/RoomSuccess.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/PlayerInfo.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/UpdateResult.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace tp::table::test {
namespace {

using namespace Velmora::Rummy;
using Corvane::Packet;
using Corvane::test::ChildProcess;
using Corvane::test::FrameTestClient;
using tp::backend::test::BackendProcess;
using tp::backend::test::HttpTestClient;
namespace fs = std::filesystem;

constexpr const char* kLinkSecret = "paid-table-e2e-link-secret-01";

// Polls (bounded, real time) until `done` holds; sockets and child processes only.
template <class F>
bool waitFor(F&& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling sockets and processes
  }
  return done();
}

boost::json::value parse(const std::string& text) {
  boost::system::error_code ec;
  auto value = boost::json::parse(text, ec);
  return ec ? boost::json::value() : value;
}

// One signed-in user at the table, speaking raw frames.
struct RawSeat {
  std::string connection;  // the id the player registers with
  std::string userId;
  std::string token;
  std::unique_ptr<FrameTestClient> master;
  std::unique_ptr<FrameTestClient> game;
  std::string roomId;
  std::vector<std::pair<std::string, std::string>> heard;
  std::chrono::steady_clock::time_point lastPing{};

  static bool handshake(FrameTestClient& client, const std::string& id) {
    std::optional<Corvane::test::ReceivedFrame> welcome;
    if (!waitFor(
            [&] {
              client.poll();
              return (welcome = client.take(1)).has_value();
            },
            10))
      return false;
    Packet greeting = welcome->payload();
    (void)greeting.ReadString();
    Packet reply(1);
    reply.Write(greeting.ReadInt());
    reply.Write(id);
    client.send(reply);
    return waitFor(
        [&] {
          client.poll();
          return client.take(3).has_value();
        },
        10);
  }

  bool sitDown(int masterPort, const std::map<std::string, std::string>& parameters) {
    master = std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, masterPort);
    if (!handshake(*master, connection)) return false;
    std::optional<std::string> success;
    for (int attempt = 0; attempt < 10 && !success; ++attempt) {
      Corvane::FindRoom find;
      find.ConnectionId = connection;
      find.maxPlayers = 2;
      find.removePlayerTime = 30;
      find.parameters = parameters;
      Packet packet(4);
      packet.Write(json::toJson(find));
      master->send(packet);
      waitFor(
          [&] {
            master->poll();
            return (success = master->takeLayerMessage("room_success")).has_value();
          },
          1);
    }
    if (!success) return false;
    const auto room = *json::fromJson<Corvane::RoomSuccess>(*success);
    roomId = room.room.roomId;
    game = std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, room.Port);
    if (!handshake(*game, connection)) return false;
    say(R"({"type":"update_player_info","playerId":")" + userId + R"(","playerToken":")" + token + R"("})");
    say(R"({"type":"table_info","playerId":")" + connection + R"("})");
    return true;
  }

  void say(const std::string& text) {
    Packet packet(5);
    packet.Write(roomId);
    packet.Write(text);
    game->send(packet);
  }

  // Reads what arrived and keeps the connection present.
  void pump() {
    if (!game) return;
    game->poll();
    while (auto frame = game->take(5)) {
      Packet p = frame->payload();
      (void)p.ReadString();
      const std::string text = p.ReadString();
      const auto value = parse(text);
      if (value.is_object() && value.as_object().contains("type"))
        heard.emplace_back(std::string(value.at("type").as_string()), text);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPing > std::chrono::seconds(1)) {
      lastPing = now;
      say(R"({"type":"player_connected","PlayerID":")" + connection + R"("})");
    }
  }

  // The player whose clock runs in deal n (by its table information), once a tick has come.
  [[nodiscard]] std::optional<std::string> turnHolderInDeal(int n) const {
    bool inDeal = false;
    std::optional<std::string> holder;
    for (const auto& [type, text] : heard) {
      if (type == "table_info") inDeal = json::fromJson<TableInfo>(text)->gameHistoryId == n;
      if (type == "clock" && inDeal) holder = json::fromJson<Clock>(text)->PlayerId;
    }
    return holder;
  }

  [[nodiscard]] bool heardBalance(const std::string& amount) const {
    return std::any_of(heard.begin(), heard.end(), [&](const auto& message) {
      return message.first == "update_player_balance" &&
             json::fromJson<PlayerInfo>(message.second)->playerBalance == amount;
    });
  }

  [[nodiscard]] std::optional<std::string> lastOf(const std::string& type) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
      if (it->first == type) return it->second;
    }
    return std::nullopt;
  }
};

class PaidTableE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    http = std::make_unique<HttpTestClient>(backend.port());
    alice = signIn("alice", "919800000001");
    bob = signIn("bob", "919800000002");
    {
      // Secrets in owner-only settings files: the link secret for both servers, the back
      // end's server secret for the game server only.
      std::ofstream out(folder.path() / "servers.json");
      out << R"({"linkSecret": ")" << kLinkSecret << R"("})";
      std::ofstream table(folder.path() / "table.json");
      table << R"({"linkSecret": ")" << kLinkSecret << R"(", "backendUrl": "http://127.0.0.1:)" << backend.port()
            << R"(", "backendServerSecret": ")" << tp::backend::test::kProcessServerSecret << R"("})";
    }
    for (const char* name : {"servers.json", "table.json"})
      fs::permissions(folder.path() / name, fs::perms::owner_read | fs::perms::owner_write);
    startGameServer("gs1");
    master = std::make_unique<ChildProcess>(
        TP_MASTER_SERVER,
        std::vector<std::string>{"--config", (folder.path() / "servers.json").string(), "--port", "0", "--port-file",
                                 (folder.path() / "ms.port").string(), "--bind-address", "127.0.0.1", "--game-server",
                                 "127.0.0.1:" + std::to_string(gamePort)},
        (folder.path() / "ms.log").string());
    masterPort = Corvane::test::readPortFile(folder.path() / "ms.port");
    ASSERT_GT(masterPort, 0) << master->log();
  }

  void TearDown() override {
    alice.game.reset();
    bob.game.reset();
    if (master) master->stop();
    if (game && game->running()) game->stop();
  }

  void startGameServer(const std::string& name) {
    fs::remove(folder.path() / (name + ".port"));
    std::vector<std::string> flags{"--config",
                                   (folder.path() / "table.json").string(),
                                   "--port",
                                   std::to_string(gamePort),
                                   "--port-file",
                                   (folder.path() / (name + ".port")).string(),
                                   "--bind-address",
                                   "127.0.0.1",
                                   "--turn-seconds",
                                   "5",
                                   "--alert-clock-seconds",
                                   "1",
                                   "--prepare-seconds",
                                   "0.2",
                                   "--deal-animation-seconds",
                                   "0.2",
                                   "--result-pause-seconds",
                                   "0.2",
                                   "--backend-tries",
                                   "1",
                                   "--backend-timeout-seconds",
                                   "2",
                                   "--settlement-journal-path",
                                   (folder.path() / "journal.db").string(),
                                   "--audit-log-path",
                                   (folder.path() / "audit.log").string()};
    flags.insert(flags.end(), extraGameFlags.begin(), extraGameFlags.end());
    game = std::make_unique<ChildProcess>(TP_GAME_SERVER, flags, (folder.path() / (name + ".log")).string());
    gamePort = Corvane::test::readPortFile(folder.path() / (name + ".port"));
    ASSERT_GT(gamePort, 0) << game->log();
  }

  RawSeat signIn(const std::string& connection, const std::string& mobile) {
    RawSeat seat;
    seat.connection = connection;
    EXPECT_EQ(http->request("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":")" + mobile + R"("})").status, 200);
    const auto verified = parse(
        http->request("POST", "/api/Client/Login/VerifyOtp",
                      R"({"mobile":")" + mobile + R"(","otp":")" + backend.lastCode(mobile) + R"(","referralCode":""})")
            .body);
    seat.token = std::string(verified.at("token").as_string());
    seat.userId = std::string(verified.at("userId").as_string());
    // 100 rupees through an order and the payment simulator.
    const auto order = parse(http->request("POST", "/api/Client/Orders/CreateOrder",
                                           R"({"userId":")" + seat.userId + R"(","amount":100.0})", auth(seat))
                                 .body);
    const std::string id = std::to_string(order.at("orderId").as_int64());
    const std::string page =
        http->request("GET", "/pay?OrderNo=" + id + "&TotalAmount=100&CustomerName=x&MobileNo=" + mobile, "", {}).body;
    const auto at = page.find("name=\"nonce\" value=\"");
    EXPECT_NE(at, std::string::npos) << page;
    const std::string nonce = at == std::string::npos ? "" : page.substr(at + 20, 32);
    EXPECT_EQ(http->request("POST", "/pay/confirm", "OrderNo=" + id + "&nonce=" + nonce,
                            {{"Accept", "application/json"}}, "application/x-www-form-urlencoded")
                  .status,
              200);
    EXPECT_EQ(balance(seat), 10000);
    return seat;
  }

  std::vector<std::pair<std::string, std::string>> auth(const RawSeat& seat) const {
    return {{"Authorization", "Bearer " + seat.token}, {"userId", seat.userId}};
  }

  // The wallet balance in paise, from the back end's own answer.
  std::int64_t balance(const RawSeat& seat) {
    const auto details = parse(
        http->request("GET", "/api/Client/GameUsers/GetUserDetails?userId=" + seat.userId, "{}", auth(seat)).body);
    if (!details.is_object() || !details.as_object().contains("balance")) return -1;
    return std::llround(details.at("balance").to_number<double>() * 100);
  }

  // Alice and Bob at one two-seat points table at 0.10 a point (80 points hold 8.00 each).
  void seatBothAtAPaidPointsTable() {
    const std::map<std::string, std::string> room{{"game_type", "points"},
                                                  {"point_value", "0.10"},
                                                  {"max_players", "2"},
                                                  {"wait_time", "1"},
                                                  {"remove_player_time", "30"}};
    ASSERT_TRUE(alice.sitDown(masterPort, room)) << master->log();
    ASSERT_TRUE(bob.sitDown(masterPort, room)) << master->log();
    ASSERT_EQ(alice.roomId, bob.roomId);
  }

  bool pumpUntil(const std::function<bool()>& done, double seconds) {
    return waitFor(
        [&] {
          alice.pump();
          bob.pump();
          return done();
        },
        seconds);
  }

  std::vector<std::string> extraGameFlags;  // set by a derived fixture's constructor
  tp::test::TempFolder folder;
  BackendProcess backend{folder.path() / "backend"};
  std::unique_ptr<HttpTestClient> http;
  std::unique_ptr<ChildProcess> game;
  std::unique_ptr<ChildProcess> master;
  int gamePort = 0;
  int masterPort = 0;
  RawSeat alice;
  RawSeat bob;
};

TEST_F(PaidTableE2eTest, FeesAndWinningsMoveOnceAcrossAKilledGameServer) {
  ASSERT_NO_FATAL_FAILURE(seatBothAtAPaidPointsTable());
  // The deal starts only after both holds (80 points x 0.10 = 8.00) are confirmed.
  ASSERT_TRUE(pumpUntil([&] { return alice.lastOf("clock").has_value(); }, 30)) << game->log();
  EXPECT_EQ(balance(alice), 9200);
  EXPECT_EQ(balance(bob), 9200);
  const auto balanceMessage = json::fromJson<PlayerInfo>(*alice.lastOf("update_player_balance"));
  EXPECT_EQ(balanceMessage->playerBalance, "92.00");

  // The back end goes down; the first player drops (20 points = 2.00, house 10 % = 0.20).
  backend.kill();
  const auto clock = *json::fromJson<Clock>(*alice.lastOf("clock"));
  RawSeat& dropper = clock.PlayerId == "alice" ? alice : bob;
  RawSeat& winner = clock.PlayerId == "alice" ? bob : alice;
  dropper.say(R"({"type":"fold_player","playerId":")" + dropper.connection + R"("})");
  ASSERT_TRUE(pumpUntil(
      [&] {
        auto result = winner.lastOf("update_result");
        return result && json::fromJson<UpdateResult>(*result)->isGameOver;
      },
      20));
  // The settlement is journalled and waiting for the back end: kill the game server now.
  ASSERT_TRUE(waitFor([&] { return game->log().find("back end unreachable") != std::string::npos; }, 10))
      << game->log();
  game->kill();
  backend.restart(/*samePort=*/true);
  http = std::make_unique<HttpTestClient>(backend.port());
  startGameServer("gs2");
  // The restarted server resumes the journal: payouts 6.00 and 9.80, each once.
  ASSERT_TRUE(waitFor([&] { return balance(winner) == 9200 + 980 && balance(dropper) == 9200 + 600; }, 20))
      << game->log();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // give a double payment the time to show
  EXPECT_EQ(balance(winner) + balance(dropper) + 20, 2 * 10000) << "balances plus the house's share";
}

// The next deal of the same table starts quickly, so a second deal's entries can be watched.
class PaidNextDealE2eTest : public PaidTableE2eTest {
 protected:
  PaidNextDealE2eTest() { extraGameFlags = {"--next-game-seconds", "1"}; }
};

TEST_F(PaidNextDealE2eTest, TheNextDealHoldsEachEntryOnceMore) {
  ASSERT_NO_FATAL_FAILURE(seatBothAtAPaidPointsTable());
  std::optional<std::string> first;
  ASSERT_TRUE(pumpUntil([&] { return (first = alice.turnHolderInDeal(1)).has_value(); }, 30)) << game->log();
  EXPECT_EQ(balance(alice), 9200);
  EXPECT_EQ(balance(bob), 9200);

  // Deal 1: a first drop (2.00, house 0.20). Deal 2 then holds 8.00 from each again.
  RawSeat& dropper = *first == "alice" ? alice : bob;
  RawSeat& winner = *first == "alice" ? bob : alice;
  dropper.say(R"({"type":"fold_player","playerId":")" + dropper.connection + R"("})");
  std::optional<std::string> second;
  ASSERT_TRUE(pumpUntil([&] { return (second = alice.turnHolderInDeal(2)).has_value(); }, 30)) << game->log();
  const std::int64_t dropperAfter = 10000 - 200 - 800;
  const std::int64_t winnerAfter = 10000 + 180 - 800;
  ASSERT_TRUE(waitFor([&] { return balance(dropper) == dropperAfter && balance(winner) == winnerAfter; }, 10))
      << "dropper " << balance(dropper) << ", winner " << balance(winner) << "\n"
      << game->log();
  EXPECT_TRUE(pumpUntil([&] { return dropper.heardBalance("90.00") && winner.heardBalance("93.80"); }, 5))
      << "each player is told its balance after the second hold";
  pumpUntil([] { return false; }, 2);  // give a repeated hold the time to show
  EXPECT_EQ(balance(dropper), dropperAfter);
  EXPECT_EQ(balance(winner), winnerAfter);

  // Deal 2 settles once as well: the balances plus the house's two shares are the deposits.
  RawSeat& secondDropper = *second == "alice" ? alice : bob;
  secondDropper.say(R"({"type":"fold_player","playerId":")" + secondDropper.connection + R"("})");
  ASSERT_TRUE(waitFor(
      [&] {
        alice.pump();
        bob.pump();
        return balance(alice) + balance(bob) + 40 == 2 * 10000;
      },
      15))
      << game->log();
}

}  // namespace
}  // namespace tp::table::test
