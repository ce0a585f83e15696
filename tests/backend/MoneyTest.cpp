// The ledger through the table server's API, deposits through the payment simulator,
// withdrawals with the operator's settlement, and the history the wallet screen reads.

#include "tests/backend/BackendFixture.hpp"

#include "backend/core/Money.hpp"
#include "backend/storage/detail/Sqlite.hpp"

#include <algorithm>
#include <cmath>
#include <future>

namespace tp::backend::test {
namespace {

constexpr const char* kMobile = "919876543210";

class MoneyTest : public BackendFixture {
 protected:
  // The base set-up comes first because signIn() needs the running backend. Tests start with this
  // one player signed in and an empty wallet.
  void SetUp() override {
    BackendFixture::SetUp();
    std::tie(token, userId) = signIn(kMobile);
  }

  // An empty `user` means the fixture's own player. Amounts are sent as JSON strings, unlike the
  // client API, which takes numbers.
  Answer entry(const std::string& game, const std::string& amount, const std::string& user = "") {
    return server(
        "POST", "games/" + game + "/entries",
        R"({"userId":")" + (user.empty() ? userId : user) + R"(","amount":")" + amount + R"(","currency":"INR"})");
  }
  Answer payout(const std::string& game, const std::string& amount, const std::string& user = "") {
    return server("POST", "games/" + game + "/payouts",
                  R"({"userId":")" + (user.empty() ? userId : user) + R"(","amount":")" + amount + R"("})");
  }
  // Carries no amount: the server gives back what the recorded entry took.
  Answer refund(const std::string& game, const std::string& user = "") {
    return server("POST", "games/" + game + "/refunds", R"({"userId":")" + (user.empty() ? userId : user) + R"("})");
  }
  // Fetches the wallet anew on each call, so it shows the state after the latest request. The
  // value is in rupees, and "balance" is the sum of the other three.
  double bucket(const char* name) { return wallet(token).at(name).to_number<double>(); }
  // Compares the ledger's postings with the cached balances, which catches an operation that
  // updated one without the other.
  void expectNoLedgerDrift() { EXPECT_TRUE(store->balanceMismatches().empty()); }

  std::string token;
  std::string userId;
};

TEST_F(MoneyTest, DepositIsCreditedExactlyOnceByThePaymentPage) {
  const Answer order = client("POST", "Orders/CreateOrder", R"({"userId":")" + userId + R"(","amount":250.0})", token);
  ASSERT_TRUE(order.ok()) << order.text;
  const std::int64_t id = order.json.at("orderId").as_int64();
  EXPECT_GE(id, 100000000);
  // Ends in an empty MobileNo so that the right or a wrong number can be appended.
  const std::string target = "/pay?OrderNo=" + std::to_string(id) + "&TotalAmount=250&CustomerName=A%20B&MobileNo=";

  // One link names another mobile number, the other an amount of 1 for an order of 250. Neither
  // page may contain a nonce, since that is what a confirmation needs.
  for (const std::string& wrong : {target + "919800000000", "/pay?OrderNo=" + std::to_string(id) +
                                                                "&TotalAmount=1&CustomerName=x&MobileNo=" + kMobile}) {
    const Answer page = call("GET", wrong);
    EXPECT_NE(page.text.find("cannot be completed"), std::string::npos) << wrong;
    EXPECT_EQ(page.text.find("nonce"), std::string::npos);
  }
  const Answer page = call("GET", target + kMobile);
  ASSERT_NE(page.text.find("Pay ₹250.00"), std::string::npos) << page.text;
  EXPECT_EQ(page.raw.contentType, "text/html; charset=utf-8");
  // The marker is 20 characters long, so the 32-character nonce begins right after it.
  const auto at = page.text.find("name=\"nonce\" value=\"");
  const std::string nonce = page.text.substr(at + 20, 32);

  const auto confirm = [&](const std::string& withNonce) {
    return call("POST", "/pay/confirm", "OrderNo=" + std::to_string(id) + "&nonce=" + withNonce, "",
                {{"Accept", "application/json"}}, "application/x-www-form-urlencoded");
  };
  // The failed attempt must not use up the order either: the right nonce is still accepted below.
  EXPECT_EQ(confirm(std::string(32, '0')).status, 400) << "a wrong nonce credits nothing";
  EXPECT_DOUBLE_EQ(bucket("cash"), 0.0);
  const Answer paid = confirm(nonce);
  ASSERT_EQ(paid.status, 200) << paid.text;
  const std::string link(paid.json.at("closeLink").as_string());
  // rfind with position 0 can match at the very start alone, so this tests for a prefix.
  EXPECT_EQ(link.rfind("tpwebview://close?jsonData=", 0), 0u) << link;
  EXPECT_NE(link.find("am~250.00"), std::string::npos) << link;
  // The space in "Order 123" becomes %20, and encoding that again turns its percent sign into %25,
  // giving %2520.
  EXPECT_NE(link.find("tn~Order%2520" + std::to_string(id)), std::string::npos) << "UPI values are encoded twice";
  EXPECT_EQ(confirm(nonce).status, 200) << "a repeated confirmation answers the same";
  EXPECT_DOUBLE_EQ(bucket("cash"), 250.0);
  EXPECT_DOUBLE_EQ(bucket("balance"), 250.0);
  // Money goes out as numbers with exactly two decimals.
  const std::string details = client("GET", "GameUsers/GetUserDetails", "", token).text;
  // Matched in the raw text, because a parsed number no longer shows whether it was written as
  // 250.00 or 250.
  EXPECT_NE(details.find(R"("balance":250.00,"cash":250.00,"win":0.00,"bonus":0.00)"), std::string::npos) << details;

  // The device's report never credits.
  const std::string report = R"({"orderId":)" + std::to_string(id) + R"(,"txnId":"T1","paymentId":"P1"})";
  EXPECT_EQ(client("PUT", "Orders/UpdateOrder", report, token).message(), "Transaction Successfull.");
  EXPECT_DOUBLE_EQ(bucket("cash"), 250.0);
  const Answer history =
      client("GET", "Transactions/GetTransactionDetails?gameId=0&txnType=All&txnIdCap=0&limitCount=21", "", token);
  // The size is asserted first, which shows that the repeated confirmation and the device's report
  // left no second row.
  ASSERT_EQ(history.json.at("data").as_array().size(), 1u);
  EXPECT_EQ(history.json.at("data").at(0).at("description").as_string(), "Deposit - Order #" + std::to_string(id));
  EXPECT_EQ(client("GET", "Messages/GetMessages", "", token).json.at("data").at(0).at("title").as_string(),
            "Deposit successful");
  expectNoLedgerDrift();
}

TEST_F(MoneyTest, OrdersExpireAndCancelledOrdersAreNeverPaid) {
  const Answer order = client("POST", "Orders/CreateOrder", R"({"userId":")" + userId + R"(","amount":100.0})", token);
  const std::string id = std::to_string(order.json.at("orderId").as_int64());
  // The amount in the link may carry decimals, as here, or be a whole number, as in the deposit
  // test.
  const std::string target = "/pay?OrderNo=" + id + "&TotalAmount=100.00&CustomerName=x&MobileNo=" + kMobile;
  const Answer page = call("GET", target);
  const std::string nonce = page.text.substr(page.text.find("name=\"nonce\" value=\"") + 20, 32);
  const Answer cancelled = call("POST", "/pay/cancel", "OrderNo=" + id + "&nonce=" + nonce, "",
                                {{"Accept", "application/json"}}, "application/x-www-form-urlencoded");
  EXPECT_EQ(cancelled.json.at("closeLink").as_string(), "tpwebview://close?jsonData=cancelled");
  // The nonce was valid until the cancellation, so the 400 comes from the order's state and not
  // from a wrong nonce.
  EXPECT_EQ(
      call("POST", "/pay/confirm", "OrderNo=" + id + "&nonce=" + nonce, "", {}, "application/x-www-form-urlencoded")
          .status,
      400);
  EXPECT_EQ(
      client("PUT", "Orders/UpdateOrder", R"({"orderId":)" + id + R"(,"txnId":"","paymentId":""})", token).message(),
      "This order was not paid.");

  const Answer second = client("POST", "Orders/CreateOrder", R"({"userId":")" + userId + R"(","amount":100.0})", token);
  const std::string secondId = std::to_string(second.json.at("orderId").as_int64());
  // An order that is still open gets a different message from the cancelled one above, so the app
  // can tell waiting from finished.
  EXPECT_EQ(client("PUT", "Orders/UpdateOrder", R"({"orderId":)" + secondId + R"(,"txnId":"","paymentId":""})", token)
                .message(),
            "Payment not received yet.");
  // Moves the test clock by exactly 30 minutes. The link has the right amount and number, so age
  // is the one thing left to refuse it for, and the limit itself already counts as expired.
  clock.advanceMs(30 * 60 * 1000);
  EXPECT_NE(call("GET", "/pay?OrderNo=" + secondId + "&TotalAmount=100&CustomerName=x&MobileNo=" + kMobile)
                .text.find("cannot be completed"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(bucket("cash"), 0.0);
}

TEST_F(MoneyTest, AmountsAreReadFromTheirTextAndBoundedBySettings) {
  struct Case {
    const char* amount;
    const char* message;
  };
  // The amounts are pasted unquoted into the body. So 1e3 is valid JSON for 1000 yet refused for
  // its form, and the quoted 100 is refused as the wrong type. 9.99 and 50000.01 lie one paisa
  // outside the limits.
  const Case cases[] = {
      {"10.555", "Invalid Amount."},
      {"1e3", "Invalid Amount."},
      {"-5", "Invalid Amount."},
      {"0", "Invalid Amount."},
      {"\"100\"", "Invalid request."},
      {"9.99", "Minimum deposit is ₹10.00."},
      {"50000.01", "Maximum deposit is ₹50000.00."},
  };
  for (const auto& c : cases) {
    const Answer a =
        client("POST", "Orders/CreateOrder", R"({"userId":")" + userId + R"(","amount":)" + c.amount + "}", token);
    EXPECT_EQ(a.message(), c.message) << c.amount;
  }
  // Two decimals are fine, so 10.555 above failed for its third one.
  EXPECT_TRUE(client("POST", "Orders/CreateOrder", R"({"userId":")" + userId + R"(","amount":10.55})", token).ok());
}

TEST_F(MoneyTest, IdempotencyKeyReplaysTheFirstOrderAndRefusesAnotherBody) {
  const std::string body = R"({"userId":")" + userId + R"(","amount":100.0})";
  const Answer first = client("POST", "Orders/CreateOrder", body, token, {{"Idempotency-Key", "k-1"}});
  const Answer again = client("POST", "Orders/CreateOrder", body, token, {{"Idempotency-Key", "k-1"}});
  // The same key with the same body returns the order made the first time and opens no second one.
  EXPECT_EQ(first.json.at("orderId"), again.json.at("orderId"));
  // The key is tied to the body it first came with. Returning the old order here would hand the
  // caller one for 100 when it asked for 200.
  EXPECT_EQ(client("POST", "Orders/CreateOrder", R"({"userId":")" + userId + R"(","amount":200.0})", token,
                   {{"Idempotency-Key", "k-1"}})
                .message(),
            "Duplicate request.");
  EXPECT_EQ(client("POST", "Orders/CreateOrder", body, token, {{"Idempotency-Key", "bad key!"}}).message(),
            "Invalid request.");
  // With the first order these nine make ten open ones, the most allowed, so the eleventh is
  // refused. The replay and the two refusals above must not have counted, or this loop would fail
  // early.
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(client("POST", "Orders/CreateOrder", body, token).ok());
  EXPECT_EQ(client("POST", "Orders/CreateOrder", body, token).message(),
            "Too many open orders. Please try again later.");
}

TEST_F(MoneyTest, EntryFeesDrawBonusThenCashThenWinAndRepeatsPostNothing) {
  deposit(token, userId, kMobile, 100);
  (void)signIn("919800000002", std::string(wallet(token).at("referralCode").as_string()));  // +50.00 bonus
  // A free game goes through the same calls: an entry and a payout of 0.00 are accepted, also when
  // repeated, and leave the balances alone.
  ASSERT_TRUE(entry("g0", "0.00").json.is_object());
  ASSERT_EQ(payout("g0", "0.00").status, 200);
  ASSERT_EQ(payout("g0", "0.00").status, 200);

  // Of 50.00 bonus and 100.00 cash, the fee takes the whole bonus and 20.00 cash, which leaves
  // 80.00.
  const Answer first = entry("g1", "70.00");
  ASSERT_EQ(first.status, 200) << first.text;
  EXPECT_EQ(first.json.at("balance").as_string(), "80.00");
  EXPECT_DOUBLE_EQ(bucket("bonus"), 0.0);
  EXPECT_DOUBLE_EQ(bucket("cash"), 80.0);
  const Answer repeat = entry("g1", "70.00");
  // The same entry id shows that the first entry was found again, not that a second one happened
  // to succeed.
  EXPECT_EQ(repeat.json.at("entryId"), first.json.at("entryId"));
  EXPECT_EQ(repeat.json.at("balance").as_string(), "80.00");
  EXPECT_DOUBLE_EQ(bucket("balance"), 80.0) << "a repeated entry posts nothing";
  // Game and player identify an entry, so another amount for the same pair contradicts the
  // recorded one.
  EXPECT_EQ(entry("g1", "71.00").json.at("error").as_string(), "conflict");
  // One paisa more than the balance. The refusal records nothing for g2, so asking again gets the
  // same answer and not a conflict.
  EXPECT_EQ(entry("g2", "80.01").status, 402);
  EXPECT_EQ(entry("g2", "80.01").json.at("error").as_string(), "insufficient_funds");
  // Refused for its three decimals, although the value is a plain 1.
  EXPECT_EQ(entry("g2", "1.000").json.at("error").as_string(), "bad_amount");
  EXPECT_EQ(server("POST", "games/g2/entries", R"({"userId":")" + userId + R"(","amount":"1.00","currency":"USD"})")
                .json.at("error")
                .as_string(),
            "unsupported_currency");
  EXPECT_EQ(entry("g2", "1.00", "999999").status, 404);
  expectNoLedgerDrift();
}

TEST_F(MoneyTest, PayoutsNeedAnEntryStayWithinThePoolAndRefundsReverseEntries) {
  deposit(token, userId, kMobile, 100);
  const auto [otherToken, otherId] = signIn("919800000003");
  deposit(otherToken, otherId, "919800000003", 100);
  // Two entries of 30.00 make a pool of 60.00, the ceiling for all payouts of this game together.
  ASSERT_EQ(entry("g1", "30.00").status, 200);
  ASSERT_EQ(entry("g1", "30.00", otherId).status, 200);

  // The player has no entry in g9, which is reported as such before any question of the pool.
  EXPECT_EQ(payout("g9", "1.00").json.at("error").as_string(), "no_entry");
  EXPECT_EQ(payout("g1", "60.01").json.at("error").as_string(), "payout_exceeds_pool");
  const Answer won = payout("g1", "54.00");
  ASSERT_EQ(won.status, 200) << won.text;
  // 100.00 less the 30.00 stake plus 54.00 is 124.00. The payout splits into the stake of 30.00
  // and winnings of 24.00.
  EXPECT_EQ(won.json.at("balance").as_string(), "124.00");
  const Answer again = payout("g1", "54.00");
  EXPECT_EQ(again.json.at("payoutId"), won.json.at("payoutId"));
  EXPECT_EQ(again.json.at("balance").as_string(), "124.00");
  // A second payout must repeat the first amount exactly. The whole 54.00 is compared, so neither
  // a larger sum nor the 30.00 stake part passes as a repeat.
  EXPECT_EQ(payout("g1", "55.00").json.at("error").as_string(), "conflict");
  EXPECT_EQ(payout("g1", "30.00").json.at("error").as_string(), "conflict") << "the stake alone is not the payout";
  // 54.00 is already paid, so 6.01 would bring the total to 60.01, one paisa above the pool.
  EXPECT_EQ(payout("g1", "6.01", otherId).json.at("error").as_string(), "payout_exceeds_pool");
  EXPECT_DOUBLE_EQ(bucket("cash"), 100.0) << "the stake goes back where it came from";
  EXPECT_DOUBLE_EQ(bucket("win"), 24.0) << "only what was won is withdrawable";
  // A player who was paid got the stake back with the payout, so refunding the entry would return
  // it twice.
  EXPECT_EQ(refund("g1").json.at("error").as_string(), "already_paid");

  // A cancelled game gives each player back exactly what the entry took.
  ASSERT_EQ(entry("g2", "110.00").status, 200);  // 100 cash, then 10 of the 24 winnings
  // 24.00 less the 10.00 that cash could not cover.
  EXPECT_DOUBLE_EQ(bucket("win"), 14.0);
  const Answer back = refund("g2");
  ASSERT_EQ(back.status, 200) << back.text;
  EXPECT_EQ(back.json.at("balance").as_string(), "124.00");
  // The repeat returns the same balance and pays nothing more. The two checks below show the money
  // back in its old split, not all of it as cash.
  EXPECT_EQ(refund("g2").json.at("balance").as_string(), "124.00");
  EXPECT_DOUBLE_EQ(bucket("win"), 24.0);
  EXPECT_DOUBLE_EQ(bucket("cash"), 100.0);
  // The game now has no entry money left from this player to pay out from.
  EXPECT_EQ(payout("g2", "1.00").json.at("error").as_string(), "game_refunded");
  EXPECT_EQ(refund("g3").status, 404);
  expectNoLedgerDrift();
}

// The ledger writer commits the table server's money requests one batch at a time; a request
// without the server secret is answered at once and never takes a place in that queue.
TEST_F(MoneyTest, RequestsWithoutTheServerSecretNeverWaitForTheLedgerWriter) {
  // The two requests differ in the secret alone. The amount of 0.00 needs no deposit beforehand.
  const auto entryRequest = [&](const std::string& secret) {
    http::Request request;
    request.method = "POST";
    request.path = "/server/v1/games/g1/entries";
    request.body = R"({"userId":")" + userId + R"(","amount":"0.00","currency":"INR"})";
    request.remoteAddress = remoteAddress;
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + secret}};
    return request;
  };
  // SQLite allows one writer at a time, so holding the write lock on a second connection stalls
  // the backend's commit for as long as the test wants.
  sqlite::Connection holder((folder.path() / "backend.sqlite").string());
  holder.exec("BEGIN IMMEDIATE");  // the writer's next commit waits for this one
  std::promise<http::Response> authorised;
  std::promise<http::Response> refused;
  http::Request good = entryRequest(kServerSecret);
  // Goes first, so that a commit is already waiting when the refused request arrives. Handled the
  // other way round, the test would show nothing about queueing.
  backend->handle(good, [&](http::Response r) { authorised.set_value(std::move(r)); });
  http::Request bad = entryRequest("not-the-server-secret");
  backend->handle(bad, [&](http::Response r) { refused.set_value(std::move(r)); });
  auto refusal = refused.get_future();
  // A wait of zero seconds just polls, so this is true only if the answer is already there. It is
  // read while the lock is still held.
  const bool answeredAtOnce = refusal.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  // Released before the checks and before the wait for the authorised answer, which cannot arrive
  // until its commit gets through.
  holder.exec("COMMIT");
  EXPECT_TRUE(answeredAtOnce) << "the refusal waited behind the writer";
  EXPECT_EQ(refusal.get().status, 401);
  EXPECT_EQ(authorised.get_future().get().status, 200);
}

// The shortest form of a round double is an exponent from 100000 up ("1e+05"): money still
// goes out as a plain number with two decimals.
TEST_F(MoneyTest, RoundLakhsGoOutWithTwoDecimalsAndNoExponent) {
  // Takes two deposits because 50000.00 is the largest a single order accepts.
  deposit(token, userId, kMobile, 50000);
  deposit(token, userId, kMobile, 50000);
  const std::string details = client("GET", "GameUsers/GetUserDetails", "", token).text;
  EXPECT_NE(details.find(R"("balance":100000.00,"cash":100000.00,)"), std::string::npos) << details;
  // 200000 is a second round value whose shortest form would be an exponent, "2e+05".
  for (int i = 0; i < 2; ++i) deposit(token, userId, kMobile, 50000);
  EXPECT_DOUBLE_EQ(bucket("balance"), 200000.0);
  EXPECT_NE(client("GET", "GameUsers/GetUserDetails", "", token).text.find(R"("balance":200000.00,)"),
            std::string::npos);
}

// A refund gives back an entry the game's payouts may already have been drawn from: it is
// refused when the payouts would then exceed what the game kept of its entry fees.
TEST_F(MoneyTest, ARefundNeverLeavesAGamePayingOutMoreThanItTook) {
  deposit(token, userId, kMobile, 100);
  const auto [otherToken, otherId] = signIn("919800000003");
  deposit(otherToken, otherId, "919800000003", 100);
  const auto [thirdToken, thirdId] = signIn("919800000004");
  deposit(thirdToken, thirdId, "919800000004", 100);
  // Three entries of 30.00 make a pool of 90.00, of which the first player is then paid 54.00.
  for (const std::string& player : {userId, otherId, thirdId}) ASSERT_EQ(entry("g1", "30.00", player).status, 200);

  ASSERT_EQ(payout("g1", "54.00").status, 200);
  const Answer kept = refund("g1", thirdId);
  // This refund shrinks the pool from 90.00 to 60.00, still above the 54.00 paid. The next one
  // would leave 30.00 and is refused, so the order of refunds decides who gets one.
  ASSERT_EQ(kept.status, 200) << "60.00 of entries still cover the 54.00 paid: " << kept.text;
  EXPECT_EQ(kept.json.at("balance").as_string(), "100.00");
  const Answer refused = refund("g1", otherId);
  EXPECT_EQ(refused.status, 409) << "30.00 would be left for the 54.00 paid: " << refused.text;
  EXPECT_EQ(refused.json.at("error").as_string(), "already_paid");
  // Read through the other player's token, since bucket() looks at the fixture's player. It is
  // 100.00 less the entry of 30.00.
  EXPECT_DOUBLE_EQ(wallet(otherToken).at("balance").to_number<double>(), 70.0) << "nothing was refunded";
  expectNoLedgerDrift();
}

// An entry of 80.00 drawn as 50.00 bonus and 30.00 cash, then paid out: the stake part returns
// in the entry's proportions (spare paise to bonus first), only the excess becomes winnings.
TEST_F(MoneyTest, PayoutsReturnTheStakeToItsBalancesAndCreditOnlyTheExcessAsWinnings) {
  struct Case {
    const char* payout;
    double bonus, cash, win;
    std::vector<std::string> history;  // newest first, down to the entry fee
  };
  // The entry leaves no bonus and 70.00 cash. For 0.03 the shares are 1.875 and 1.125 paise, cut
  // to 1 and 1, and the spare paisa makes the bonus 2. For 20.00 they are 12.50 and 7.50. Of
  // 144.00, the first 80.00 are stake and the other 64.00 winnings.
  const Case cases[] = {
      {"0.03", 0.02, 70.01, 0.0, {"Game stake returned", "Game entry fee"}},
      {"20.00", 12.50, 77.50, 0.0, {"Game stake returned", "Game entry fee"}},
      {"80.00", 50.0, 100.0, 0.0, {"Game stake returned", "Game entry fee"}},
      {"144.00", 50.0, 100.0, 64.0, {"Game winnings", "Game stake returned", "Game entry fee"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payout);
    // The counter goes up here, so the first case uses 919800001000 for the player and a 1 at the
    // end of the other two numbers. New players per case keep the balances independent.
    const std::string mobile = "91980000100" + std::to_string(n++);
    const auto [playerToken, playerId] = signIn(mobile);
    deposit(playerToken, playerId, mobile, 100);
    (void)signIn("91980000200" + std::to_string(n), std::string(wallet(playerToken).at("referralCode").as_string()));
    const auto [rivalToken, rivalId] = signIn("91980000300" + std::to_string(n));
    deposit(rivalToken, rivalId, "91980000300" + std::to_string(n), 100);
    const std::string game = "split-" + std::to_string(n);
    ASSERT_EQ(entry(game, "80.00", playerId).status, 200);
    // The rival's stake raises the pool to 160.00, without which 144.00 could not be paid.
    ASSERT_EQ(entry(game, "80.00", rivalId).status, 200);

    const Answer paid = payout(game, c.payout, playerId);
    ASSERT_EQ(paid.status, 200) << paid.text;
    const auto buckets = wallet(playerToken);
    EXPECT_DOUBLE_EQ(buckets.at("bonus").to_number<double>(), c.bonus);
    EXPECT_DOUBLE_EQ(buckets.at("cash").to_number<double>(), c.cash);
    EXPECT_DOUBLE_EQ(buckets.at("win").to_number<double>(), c.win);
    // The answer's total must equal the three balances together: in the last case 50.00, 100.00
    // and 64.00 make "214.00".
    EXPECT_EQ(paid.json.at("balance").as_string(), formatPaise(std::llround((c.bonus + c.cash + c.win) * 100)));

    const auto rows = client("GET", "Transactions/GetTransactionDetails", "", playerToken).json.at("data").as_array();
    ASSERT_GE(rows.size(), c.history.size());
    // Compares from the newest row down to the entry fee. The older rows, such as the deposit, are
    // left out, which is why the size check above asks for at least this many.
    for (std::size_t i = 0; i < c.history.size(); ++i) EXPECT_EQ(rows[i].at("description").as_string(), c.history[i]);
  }
  expectNoLedgerDrift();
}

TEST_F(MoneyTest, ResultsFeedStatisticsAndNameTheVariationInTheHistory) {
  deposit(token, userId, kMobile, 100);
  const auto [otherToken, otherId] = signIn("919800000004");
  deposit(otherToken, otherId, "919800000004", 100);
  ASSERT_EQ(entry("g1", "10.00").status, 200);
  ASSERT_EQ(entry("g1", "10.00", otherId).status, 200);
  // Gives back the stake of 10.00 and adds 8.00 of winnings, the figure the statistics must show
  // below.
  ASSERT_EQ(payout("g1", "18.00").status, 200);
  // The report names the whole prize; the earnings are what was won above the own stake.
  const std::string result = R"({"tableId":"t1","gameType":"pool_101","players":[{"userId":")" + userId +
                             R"(","points":0,"position":1,"won":true,"amount":"18.00"},{"userId":")" + otherId +
                             R"(","points":80,"position":2,"won":false,"amount":"0.00"}]})";
  EXPECT_EQ(server("POST", "games/g1/result", result).status, 200);
  EXPECT_EQ(server("POST", "games/g1/result", result).status, 200) << "the same report again is fine";
  // Another table and no players contradict the report already stored for g1, so this is a
  // conflict and not a repeat.
  EXPECT_EQ(server("POST", "games/g1/result", R"({"tableId":"t2","gameType":"pool_101","players":[]})").status, 409);
  EXPECT_EQ(server("POST", "games/g2/result", R"({"tableId":"t","gameType":"chess","players":[]})")
                .json.at("error")
                .as_string(),
            "unknown_game_type");

  const auto stats = client("GET", "Stats/GetStats", "", token).json.at("data").as_array();
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0].at("gameId").as_int64(), 0);
  EXPECT_EQ(stats[1].at("gameId").as_int64(), 2) << "the game of variation 21";
  EXPECT_DOUBLE_EQ(stats[1].at("winPercent").to_number<double>(), 100.0);
  // Checked in the raw text for the number format: earnings carry two decimals, while the
  // percentage carries one.
  EXPECT_NE(client("GET", "Stats/GetStats", "", token)
                .text.find(R"("totalEarnings":8.00,"highestEarnings":8.00,"winPercent":100.0})"),
            std::string::npos);
  EXPECT_DOUBLE_EQ(stats[1].at("highestEarnings").to_number<double>(), 8.0);
  const auto other = client("GET", "Stats/GetStats", "", otherToken).json.at("data").as_array();
  // A loss counts as a game played, which is what brings this player's percentage to 0 and not to
  // an empty value.
  EXPECT_EQ(other[0].at("gamesPlayed").as_int64(), 1);
  EXPECT_DOUBLE_EQ(other[0].at("winPercent").to_number<double>(), 0.0);

  const auto filtered = [&](const std::string& query) {
    return client("GET", "Transactions/GetTransactionDetails?" + query, "", token).json.at("data").as_array();
  };
  // The filter takes the game's id, 2, while the rows found carry the variation's id, 21.
  const auto games = filtered("gameId=2&txnType=All");
  ASSERT_EQ(games.size(), 3u);  // the entry, the stake returned and the winnings
  EXPECT_EQ(games[0].at("gameId").as_int64(), 21);
  EXPECT_EQ(games[0].at("txnType").as_string(), "credit");
  EXPECT_EQ(filtered("gameId=1").size(), 0u);
  // The entry fee is the one debit. The three credits are the deposit, the returned stake and the
  // winnings, and the filter ignores letter case.
  EXPECT_EQ(filtered("txnType=debit").size(), 1u);
  EXPECT_EQ(filtered("txnType=CREDIT").size(), 3u);
  EXPECT_EQ(client("GET", "Transactions/GetTransactionDetails?txnType=both", "", token).message(), "Invalid request.");
}

TEST_F(MoneyTest, WithdrawalsHoldWinningsUntilTheOperatorSettles) {
  deposit(token, userId, kMobile, 500);
  const std::string body = R"({"userId":")" + userId + R"(","upiId":"","amount":150.0})";
  // There are no winnings yet either, so this message shows that the bank details are checked
  // before the balance.
  EXPECT_EQ(client("POST", "Withdrawals/CreateWithdrawal", body, token).message(),
            "Please save your bank details first.");
  ASSERT_TRUE(store->payoutDetails(std::stoll(userId)) == std::nullopt);
  // Written straight to the store, which spares this test the upload form.
  store->savePayoutDetails(std::stoll(userId),
                           {"A Holder", "12345678", "HDFC0001234", "Bank", "Branch", "a.b@okbank", "x.png"},
                           clock.nowMs());
  EXPECT_EQ(client("POST", "Withdrawals/CreateWithdrawal", body, token).message(),
            "Insufficient withdrawable balance. You can withdraw up to ₹0.00.")
      << "deposits are not withdrawable";

  const auto [otherToken, otherId] = signIn("919800000005");
  deposit(otherToken, otherId, "919800000005", 500);
  ASSERT_EQ(entry("g1", "300.00", otherId).status, 200);
  // With a stake of nothing, no part of the payout counts as returned stake, so the full 300.00
  // from the other player's entry becomes winnings.
  ASSERT_EQ(entry("g1", "0.00").status, 200);
  ASSERT_EQ(payout("g1", "300.00").status, 200);
  EXPECT_EQ(client("POST", "Withdrawals/CreateWithdrawal",
                   R"({"userId":")" + userId + R"(","upiId":"other@okbank","amount":150.0})", token)
                .message(),
            "UPI ID does not match your saved bank details.");
  // One paisa below the minimum, with enough winnings to cover it.
  EXPECT_EQ(client("POST", "Withdrawals/CreateWithdrawal",
                   R"({"userId":")" + userId + R"(","upiId":"","amount":99.99})", token)
                .message(),
            "Minimum withdrawal is ₹100.00.");

  // The request itself takes the money: win falls from 300.00 to 150.00 and the balance from
  // 800.00 to 650.00. The repeat with key w1 succeeds without taking it again.
  const Answer asked = client("POST", "Withdrawals/CreateWithdrawal", body, token, {{"Idempotency-Key", "w1"}});
  EXPECT_EQ(asked.message(), "Request saved successfully.");
  EXPECT_TRUE(client("POST", "Withdrawals/CreateWithdrawal", body, token, {{"Idempotency-Key", "w1"}}).ok());
  EXPECT_DOUBLE_EQ(bucket("win"), 150.0) << "held once, though asked twice with one key";
  EXPECT_DOUBLE_EQ(bucket("balance"), 650.0);
  // The same body without a key is a new request, so it holds the other 150.00 as well.
  ASSERT_TRUE(client("POST", "Withdrawals/CreateWithdrawal", body, token).ok());
  EXPECT_DOUBLE_EQ(bucket("win"), 0.0);

  const Answer pending = admin("GET", "withdrawals?status=pending");
  ASSERT_EQ(pending.json.at("withdrawals").as_array().size(), 2u) << pending.text;
  // Both requests are for 150.00, so the sums below do not depend on which one is listed first.
  const std::string first = std::to_string(pending.json.at("withdrawals").at(0).at("id").as_int64());
  const std::string second = std::to_string(pending.json.at("withdrawals").at(1).at("id").as_int64());
  EXPECT_EQ(admin("POST", "withdrawals/" + first, R"({"action":"pay","reference":"UTR1"})").status, 200);
  // Paying again with the same reference is accepted as a repeat. Refusing after that is a
  // conflict, since it would give back money already sent.
  EXPECT_EQ(admin("POST", "withdrawals/" + first, R"({"action":"pay","reference":"UTR1"})").status, 200);
  EXPECT_EQ(admin("POST", "withdrawals/" + first, R"({"action":"refuse","reason":"x"})").status, 409);
  // Paying changes no balance, because the amount was taken when the withdrawal was requested:
  // 800.00 less two times 150.00.
  EXPECT_DOUBLE_EQ(bucket("balance"), 500.0);
  EXPECT_EQ(admin("POST", "withdrawals/" + second, R"({"action":"refuse","reason":"Name mismatch"})").status, 200);
  // A refusal returns the held amount to the winnings it came from, so it can be requested again.
  EXPECT_DOUBLE_EQ(bucket("win"), 150.0);
  const auto history = client("GET", "Transactions/GetTransactionDetails", "", token).json.at("data").as_array();
  EXPECT_EQ(history[0].at("description").as_string(), "Withdrawal refused - refunded #" + second);
  expectNoLedgerDrift();
}

// Each secret-guarded API: a burst of wrong secrets from one address shuts that address out,
// even with the right secret, until the failures are a minute old; other addresses and the
// other API are untouched. Callers with the secret are held to their request rate.
TEST_F(MoneyTest, ServerAndOperatorApisLimitWrongSecretsAndRequestRates) {
  settings.apiAuthFailuresPerMinute = 3;
  settings.serverApiRequestsPerSecond = 5;
  settings.adminApiRequestsPerMinute = 4;
  // Called after the limits are set and before the first request that depends on them.
  start();
  struct Api {
    std::string path;
    std::string secret;
    int requests;
    std::int64_t windowMs;
  };
  // The allowances match the settings above: 5 requests in a second for the server API and 4 in a
  // minute for the operator's.
  const Api apis[] = {{"/server/v1/players/" + userId, kServerSecret, 5, 1000},
                      {"/admin/v1/withdrawals", kAdminSecret, 4, 60'000}};
  for (const Api& api : apis) {
    SCOPED_TRACE(api.path);
    remoteAddress = "10.0.0.1";
    // These use up the three failures allowed. The next call has the right secret and still gets
    // 429.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call("GET", api.path, "", "wrong-secret-of-20-chars").status, 401);
    const Answer shut = call("GET", api.path, "", api.secret);
    EXPECT_EQ(shut.status, 429) << "the right secret is not even compared";
    // The clock has not moved since the failures, so the full 60 seconds remain, and the
    // Retry-After header must agree with the text.
    EXPECT_EQ(shut.message(), "Too many requests. Please try again in 60 seconds.");
    EXPECT_NE(std::find(shut.raw.headers.begin(), shut.raw.headers.end(),
                        std::pair<std::string, std::string>{"Retry-After", "60"}),
              shut.raw.headers.end());

    remoteAddress = "10.0.0.2";
    // The clock still stands where it was, so a full allowance here shows that the refused calls
    // from the first address used up none of it.
    for (int i = 0; i < api.requests; ++i) EXPECT_EQ(call("GET", api.path, "", api.secret).status, 200) << i;
    EXPECT_EQ(call("GET", api.path, "", api.secret).status, 429);
    clock.advanceMs(api.windowMs);
    EXPECT_EQ(call("GET", api.path, "", api.secret).status, 200) << "the window has moved on";

    // Lets the first address's failures grow older than a minute, and leaves both addresses fresh
    // for the next API in the loop.
    clock.advanceMs(60'000);
    remoteAddress = "10.0.0.1";
    EXPECT_EQ(call("GET", api.path, "", api.secret).status, 200) << "the failures have aged out";
  }
}

TEST_F(MoneyTest, ServerApiNeedsItsSecretAndAPlayerTokenMustBeLive) {
  EXPECT_EQ(call("GET", "/server/v1/players/" + userId).status, 401);
  const Answer wrong = call("GET", "/server/v1/players/" + userId, "", "server-secret-for-tests-0124");
  EXPECT_EQ(wrong.status, 401);
  // The refusal has no body, so it tells the caller nothing about the reason.
  EXPECT_TRUE(wrong.text.empty());
  EXPECT_EQ(call("GET", "/server/v1/players/" + userId, "", token).status, 401) << "a player token is no server secret";
  const Answer player = server("GET", "players/" + userId);
  ASSERT_EQ(player.status, 200);
  EXPECT_EQ(player.json.at("displayName").as_string(), "Player" + userId);
  EXPECT_EQ(player.json.at("balance").as_string(), "0.00");
  EXPECT_EQ(server("GET", "players/1").status, 404);
  // The player token is an optional extra check: without it the call above succeeded. A wrong one
  // gives 403 and not 401, because the server secret itself was right.
  EXPECT_EQ(call("GET", "/server/v1/players/" + userId, "", kServerSecret, {{"X-Player-Token", token}}).status, 200);
  EXPECT_EQ(call("GET", "/server/v1/players/" + userId, "", kServerSecret, {{"X-Player-Token", "nope"}}).status, 403);
  // The dollar sign is not accepted in a game id, so the path matches nothing and the empty body
  // is not what decides the answer.
  EXPECT_EQ(server("POST", "games/bad$id/entries", "{}").status, 404);
}

TEST_F(MoneyTest, LedgerRowsCannotBeChangedOrRemoved) {
  // Puts rows into the tables. Statements that touch no row would give the database nothing to
  // refuse.
  deposit(token, userId, kMobile, 100);
  sqlite::Connection raw((folder.path() / "backend.sqlite").string());
  // Run on a separate connection that bypasses the store, so the refusals have to come from the
  // database itself and hold for other tools too.
  EXPECT_THROW(raw.exec("UPDATE ledger_entries SET delta_paise = 1"), sqlite::Error);
  EXPECT_THROW(raw.exec("DELETE FROM ledger_entries"), sqlite::Error);
  EXPECT_THROW(raw.exec("DELETE FROM transactions"), sqlite::Error);
  EXPECT_THROW(raw.exec("UPDATE balances SET paise = -1"), sqlite::Error);
  // A cache that no longer matches its postings is found at start-up.
  raw.exec("UPDATE balances SET paise = paise + 1");
  EXPECT_EQ(store->balanceMismatches(), std::vector<UserId>{std::stoll(userId)});
}

}  // namespace
}  // namespace tp::backend::test
