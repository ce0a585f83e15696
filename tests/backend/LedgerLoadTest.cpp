// Money under load and faults: 200 players at once deposit through the payment page, pay entry
// fees, win, and ask for withdrawals against the real program for 30 s; in the second run the
// program is killed (SIGKILL) halfway and started again on the same port while the players
// retry. Every request that got no answer is retried with the same key until it gets one.
// Afterwards each balance must be exactly what the acknowledged operations add up to, the
// history must hold each of them once, and the ledger must match its balance cache.

#include "tests/backend/BackendProcess.hpp"
#include "tests/backend/HttpTestClient.hpp"

#include "backend/core/Money.hpp"
#include "backend/storage/SqliteStore.hpp"
#include "backend/storage/detail/Sqlite.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <chrono>
#include <random>
#include <thread>

namespace tp::backend::test {
namespace {

using Clock = std::chrono::steady_clock;
using Headers = std::vector<std::pair<std::string, std::string>>;

// SetUp creates one more than this: index kPlayers is the house, which has no thread of its own
// and is left out of the balance model.
constexpr int kPlayers = 200;
constexpr auto kRunTime = std::chrono::seconds(30);
// The eight signature bytes of a PNG followed by plain text. The length is passed explicitly, so
// the signature is taken by count and not by looking for a terminator.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "passbook";

// Malformed or empty text gives a null value instead of an exception. Code running on a player
// thread therefore checks is_object() before calling at(), since an exception leaving a
// std::thread ends the whole process.
boost::json::value parse(const std::string& text) {
  boost::system::error_code ec;
  auto value = boost::json::parse(text, ec);
  return ec ? boost::json::value() : value;
}

// One player: its connection, what it was told, and what its balances must be.
struct Player {
  std::string mobile;
  std::string userId;
  std::string token;
  std::unique_ptr<HttpTestClient> http;
  // Changed after an acknowledged answer, so at the end it must equal the server's figure to the
  // paisa. `win` is the part of this sum that can be withdrawn, not an amount on top of it.
  std::int64_t balance = 0;  // paise, cash + win + bonus
  std::int64_t win = 0;
  // Counts history rows, not calls: a deposit, an entry or a withdrawal adds one, while a won game
  // adds two more for its payout.
  int transactions = 0;
  int games = 0;
  // Counts attempts, so a resent request counts again. It also makes the deposit keys differ from
  // one another.
  int requests = 0;
  int retries = 0;
  std::string failure;  // the first answer that broke the model

  Headers auth() const { return {{"Authorization", "Bearer " + token}, {"userId", userId}}; }

  // Sends until an answer arrives (the program may be down for a moment).
  HttpReply send(const std::string& method, const std::string& target, const std::string& body, const Headers& headers,
                 const std::string& contentType = "application/json") {
    // The limit covers one logical request with all its resends. Any HTTP status, even an error,
    // counts as an answer and ends the loop. When time runs out, the reply with status 0 goes back
    // and the caller records it as a failure.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      ++requests;
      HttpReply reply = http->request(method, target, body, headers, contentType);
      if (reply.status != 0 || Clock::now() > deadline) return reply;
      ++retries;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the program is restarting
    }
  }

  void fail(const std::string& what, const HttpReply& reply) {
    // Keeps the first failure, because later ones may just follow from it. A non-empty text also
    // stops this player's loop in run().
    if (failure.empty()) failure = what + ": " + std::to_string(reply.status) + " " + reply.body;
  }

  // Creates an order, opens its payment page for the nonce, then confirms. The model changes after
  // the confirmation alone: 200 rupees add 20000 paise and one history row.
  bool deposit(int rupees) {
    // Built once before send(), so all resends of this order carry the same key. With 3
    // transactions and 17 requests so far it is "dep-3-17", and the next deposit gets another
    // because `requests` has grown.
    const std::string key = "dep-" + std::to_string(transactions) + "-" + std::to_string(requests);
    const auto order = send("POST", "/api/Client/Orders/CreateOrder",
                            R"({"userId":")" + userId + R"(","amount":)" + std::to_string(rupees) + ".0}", [&] {
                              Headers h = auth();
                              h.emplace_back("Idempotency-Key", key);
                              return h;
                            }());
    const auto json = parse(order.body);
    // fail() returns nothing, so the comma operator supplies the false that this function returns.
    if (!json.is_object() || !json.at("status").as_bool()) return fail("order", order), false;
    const std::string id = std::to_string(json.at("orderId").as_int64());
    const auto page = send(
        "GET", "/pay?OrderNo=" + id + "&TotalAmount=" + std::to_string(rupees) + "&CustomerName=P&MobileNo=" + mobile,
        "", {}, "");
    const auto at = page.body.find("name=\"nonce\" value=\"");
    if (at == std::string::npos) return fail("page", page), false;
    // The text searched for is 20 characters long, so the 32-character nonce starts at `at + 20`.
    // A resend needs no key of its own here, as the order number and nonce stay the same.
    const auto paid = send("POST", "/pay/confirm", "OrderNo=" + id + "&nonce=" + page.body.substr(at + 20, 32),
                           {{"Accept", "application/json"}}, "application/x-www-form-urlencoded");
    if (paid.status != 200) return fail("confirm", paid), false;
    balance += rupees * 100;
    ++transactions;
    return true;
  }

  // A game against the house, which stakes the same: the winner takes both stakes. The
  // player's own stake comes back to the balances it left, only the house's becomes `win`.
  bool game(std::int64_t paise, const Headers& server, const std::string& houseId, bool playerWins) {
    // The counter moves once per game, so both entries, the payout and their resends share one id,
    // which takes the place of an idempotency key.
    const std::string gameId = "g-" + userId + "-" + std::to_string(++games);
    // The padding keeps two decimals: 15005 paise become "150.05", where plain joining would give
    // "150.5".
    const std::string amount =
        std::to_string(paise / 100) + "." + (paise % 100 < 10 ? "0" : "") + std::to_string(paise % 100);
    const auto entryOf = [&](const std::string& who) {
      return send("POST", "/server/v1/games/" + gameId + "/entries",
                  R"({"userId":")" + who + R"(","amount":")" + amount + R"(","currency":"INR"})", server);
    };
    const auto entry = entryOf(userId);
    // Not enough money is a valid outcome: nothing was taken, so the model stays as it is and the
    // player carries on.
    if (entry.status == 402) return true;
    if (entry.status != 200) return fail("entry", entry), false;
    // Remembered because a won game puts the stake back where it came from, including any part
    // drawn from the winnings.
    const std::int64_t winBefore = win;
    balance -= paise;
    // Whatever is left after bonus and cash are used up must be winnings. With a balance of 30000
    // of which 20000 is win, a stake of 15000 leaves 15000, so win drops to 15000.
    win = std::max<std::int64_t>(0, std::min(win, balance));  // entries take win last
    ++transactions;
    // The second stake has to be in before the payout, which pays out both. If it fails, even for
    // lack of funds, the run is marked as failed, because the player's stake is already gone.
    const auto houseEntry = entryOf(houseId);
    if (houseEntry.status != 200) return fail("house entry", houseEntry), false;
    const auto payout =
        send("POST", "/server/v1/games/" + gameId + "/payouts",
             R"({"userId":")" + (playerWins ? userId : houseId) + R"(","amount":")" + formatPaise(2 * paise) + R"("})",
             server);
    if (payout.status != 200) return fail("payout", payout), false;
    if (playerWins) {
      balance += 2 * paise;
      // Continuing the example, the balance goes from 15000 to 45000 and win from the remembered
      // 20000 to 35000: the old winnings restored plus the house's stake.
      win = winBefore + paise;
      transactions += 2;  // the stake returned and the winnings
    }
    return true;
  }

  // The caller makes sure that win is at least 10000 paise, the 100.0 rupees asked for. The money
  // leaves both figures at the request, without waiting for a settlement.
  bool withdraw() {
    // A success raises `transactions` and so changes the next key. A failure ends the player's
    // run, so its key is not used for a different request.
    const std::string key = "wd-" + std::to_string(transactions);
    Headers headers = auth();
    headers.emplace_back("Idempotency-Key", key);
    const auto reply = send("POST", "/api/Client/Withdrawals/CreateWithdrawal",
                            R"({"userId":")" + userId + R"(","upiId":"","amount":100.0})", headers);
    const auto json = parse(reply.body);
    if (!json.is_object() || !json.at("status").as_bool()) return fail("withdrawal", reply), false;
    balance -= 10000;
    win -= 10000;
    ++transactions;
    return true;
  }
};

class LedgerLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    players.resize(kPlayers + 1);
    for (int i = 0; i <= kPlayers; ++i) {
      Player& p = players[i];
      // Gives 917000010000 to 917000010200, one distinct number per player and the last for the
      // house.
      p.mobile = "9170000" + std::to_string(10000 + i);
      p.http = std::make_unique<HttpTestClient>(backend.port());
      ASSERT_EQ(p.http->request("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":")" + p.mobile + R"("})").status,
                200);
      // The code can be looked up because the GenerateOtp call above has already been answered.
      const auto in = parse(p.http
                                ->request("POST", "/api/Client/Login/VerifyOtp",
                                          R"({"mobile":")" + p.mobile + R"(","otp":")" + backend.lastCode(p.mobile) +
                                              R"(","referralCode":""})")
                                .body);
      ASSERT_TRUE(in.at("status").as_bool());
      p.userId = std::string(in.at("userId").as_string());
      p.token = std::string(in.at("token").as_string());
      std::string body;
      const std::string boundary = "b0undary";
      // Bank details must be on file before the run starts, since a withdrawal without them is
      // refused.
      for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{{"userId", p.userId},
                                                                                 {"accountHolder", "Player"},
                                                                                 {"accountNumber", "12345678"},
                                                                                 {"ifscCode", "HDFC0001234"},
                                                                                 {"bankName", "Bank"},
                                                                                 {"branchName", "Branch"},
                                                                                 {"upiId", "p.x@okbank"}})
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"photo\"; filename=\"a.png\"\r\n\r\n" +
              kPng + "\r\n--" + boundary + "--\r\n";
      ASSERT_EQ(parse(p.http
                          ->request("POST", "/api/Client/GameUsers/UpdateUserAccountDetails", body, p.auth(),
                                    "multipart/form-data; boundary=" + boundary)
                          .body)
                    .at("message")
                    .as_string(),
                "Bank details saved.");
    }
    Player& house = players[kPlayers];
    // Gives the house 100000.00 to match the players' stakes with.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(house.deposit(50000)) << house.failure;
    houseId = house.userId;
  }

  // Runs every player for kRunTime; `halfway` runs once in the middle.
  void run(const std::function<void()>& halfway) {
    const auto end = Clock::now() + kRunTime;
    const Headers server{{"Authorization", std::string("Bearer ") + kProcessServerSecret}};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPlayers; ++i) {
      // `i` is copied because the loop goes on changing it; the other captures stay valid until
      // the join below. Thread i touches players[i] alone and the vector is not resized, so the
      // players need no lock.
      threads.emplace_back([&, i] {
        Player& p = players[i];
        // Seeding with the index repeats a player's sequence of random numbers from run to run,
        // though timing still varies.
        std::mt19937 random(static_cast<unsigned>(i));
        while (Clock::now() < end && p.failure.empty()) {
          const int pick = static_cast<int>(random() % 10);
          // Topping up below 15000 paise keeps the large stake affordable. Otherwise pick 0
          // deposits, 1 and 2 withdraw if win allows, up to 5 plays for 150.00, and 6 to 9 play
          // for 1.00 to 9.99. Without enough win, 1 and 2 join the large games.
          if (p.balance < 15000 || pick == 0) p.deposit(200);
          else if (p.win >= 10000 && pick < 3) p.withdraw();
          else if (pick < 6) p.game(15000, server, houseId, random() % 3 == 0);
          else p.game(100 + static_cast<std::int64_t>(random() % 900), server, houseId, random() % 3 == 0);
        }
      });
    }
    std::this_thread::sleep_until(end - kRunTime / 2);  // real time: a load run, not timed behaviour
    // An empty function tests as false, which is how run({}) goes without an interruption. The
    // callback runs on this thread while the players keep sending.
    if (halfway) halfway();
    for (auto& t : threads) t.join();
  }

  void expectEverythingAccountedFor() {
    int requests = 0;
    for (int i = 0; i < kPlayers; ++i) {  // the house's balance is everyone's business: not modelled
      Player& p = players[i];
      EXPECT_EQ(p.failure, "") << p.userId;
      // Read before the checks below send their own requests, so those do not inflate the total.
      requests += p.requests;
      const auto details = parse(p.send("GET", "/api/Client/GameUsers/GetUserDetails", "{}", p.auth()).body);
      // Rupees arrive as a double, and multiplying by 100 can land just beside a whole number, so
      // the result is rounded and not cut off.
      EXPECT_EQ(std::llround(details.at("balance").to_number<double>() * 100), p.balance) << p.userId;
      EXPECT_EQ(std::llround(details.at("win").to_number<double>() * 100), p.win) << p.userId;
      int shown = 0;
      std::int64_t cap = 0;
      // Pages backwards, passing the last id seen as the next cap. A short page ends it: 250 rows
      // come as 100, 100 and 50, while exactly 200 take a third, empty page.
      for (;;) {
        const auto page =
            parse(p.send("GET",
                         "/api/Client/Transactions/GetTransactionDetails?txnIdCap=" + std::to_string(cap) +
                             "&limitCount=100",
                         "{}", p.auth())
                      .body)
                .at("data")
                .as_array();
        shown += static_cast<int>(page.size());
        if (page.size() < 100) break;
        cap = page.back().at("id").as_int64();
      }
      EXPECT_EQ(shown, p.transactions) << "each acknowledged operation once in the history of " << p.userId;
    }
    EXPECT_GT(requests, kPlayers * 20) << "the run did real work";
    int transactions = 0;
    for (int i = 0; i < kPlayers; ++i) transactions += players[i].transactions;
    std::cout << "load run: " << requests << " requests, " << transactions << " acknowledged money operations\n";
    // The program is stopped first, so the database is examined after its last write, and a clean
    // exit code is part of the test.
    ASSERT_EQ(backend.stop(), 0);
    const std::string database = (backend.dataFolder() / "backend.sqlite").string();
    SqliteStore store(database, false);
    EXPECT_TRUE(store.balanceMismatches().empty());
    sqlite::Connection raw(database);
    // Covers the house too, whose balance the model above does not follow.
    auto negative = raw.prepare("SELECT COUNT(*) FROM balances WHERE paise < 0");
    ASSERT_TRUE(negative.step());
    EXPECT_EQ(negative.integer(0), 0);
  }

  // Declared before the backend so that it exists when the program starts and is destroyed after
  // it.
  tp::test::TempFolder folder;
  // All 201 sign-ins come from one address, hence the raised limit on codes.
  BackendProcess backend{folder.path(), {"--otp-codes-per-address-per-hour", "1000", "--worker-threads", "4"}};
  std::vector<Player> players;  // kPlayers, then the house every game is played against
  std::string houseId;
};

TEST_F(LedgerLoadTest, TwoHundredPlayersForThirtySeconds) {
  run({});
  expectEverythingAccountedFor();
}

TEST_F(LedgerLoadTest, TwoHundredPlayersWhileTheProgramIsKilledAndRestarted) {
  // The clients keep the port they were built with, so the restarted program has to listen on the
  // same one.
  run([&] {
    backend.kill();
    backend.restart(true);
  });
  int retries = 0;
  for (const Player& p : players) retries += p.retries;
  // Without a retry the kill would have interrupted nobody, and this test would show no more than
  // the previous one.
  EXPECT_GT(retries, 0) << "requests were in flight when it was killed";
  expectEverythingAccountedFor();
}

}  // namespace
}  // namespace tp::backend::test
