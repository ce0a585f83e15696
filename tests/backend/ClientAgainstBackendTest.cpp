// The project's own client (APIManager on the headless engine) against the real tp-backend:
// sign-in with the code from the outbox, guest sign-in, the catalogue, a deposit through the
// payment page, a withdrawal, the inbox, a support query and a profile edit.

#include "tests/api/ApiTestFixture.hpp"
#include "tests/backend/BackendProcess.hpp"
#include "tests/backend/HttpTestClient.hpp"

#include <boost/json.hpp>

#include <fstream>

namespace tp::backend::test {
namespace {

using Velmora::APIStatus;
using Velmora::LocalPlayer;
using Velmora::LocalVariable;
using Velmora::Status;

// Shares its first eight digits with the rivals' numbers below but ends in 0000, while theirs
// start at 1001, so they never meet.
constexpr const char* kMobile = "919812340000";

// The real program, started before the client that points at it.
struct RunningBackend {
  // Declared first because the process is started in this folder.
  tp::test::TempFolder folder;
  BackendProcess backend{folder.path()};
};

// Base classes are built in the order listed. RunningBackend has to stay first, since the ApiTest
// constructor is given the port of a process that must already be running.
class ClientAgainstBackendTest : protected RunningBackend, public Velmora::test::ApiTest {
 protected:
  ClientAgainstBackendTest() : ApiTest("http://127.0.0.1:" + std::to_string(backend.port())) {}

  // Runs one client request to its end; true when it succeeded.
  template <class Start>
  bool run(const std::string& name, Start&& start) {
    // The id ties the request to its result: the call started with it reports its status under it,
    // and await() returns the final one. A refused request gives false and not a test failure, so
    // tests can also expect a refusal.
    const std::string id = APIStatus::CreateStatus(name);
    start(id);
    return await(id) == Status::Success;
  }

  // Leaves the player signed in with LocalPlayer filled from the server. A failed ASSERT_ ends
  // this helper only, not the test that called it.
  void signInWithCode() {
    ASSERT_TRUE(run("otp", [&](const std::string& id) { api->GenerateOTP(kMobile, id); }));
    const std::string code = backend.lastCode(kMobile);
    ASSERT_EQ(code.size(), 6u);
    ASSERT_TRUE(run("verify", [&](const std::string& id) { api->VerifyOTP(kMobile, code, "", id); }));
    ASSERT_TRUE(LocalPlayer::isLoggedIn());
    ASSERT_TRUE(run("details", [&](const std::string& id) { api->GetUserDetails(id); }));
  }

  // What the table server does for a game the player wins.
  // A game the player wins against a rival who staked the same: the stake comes back, the
  // rival's stake is the winnings. The rival signs in and deposits the stake first.
  void winAtTheTable(const std::string& game, const std::string& amount, const std::string& prize, int rupees = 0) {
    // The table has its own connection and uses the server secret, so nothing here touches the
    // client's session.
    HttpTestClient table(backend.port());
    const std::vector<std::pair<std::string, std::string>> auth{
        {"Authorization", std::string("Bearer ") + kProcessServerSecret}};
    // The counter goes up first, so the first rival is 919812341001 and the next 919812341002. A
    // new number for each game means a new player, with no pause to wait out between two codes for
    // one number.
    const std::string rival = fundedRival(table, "91981234" + std::to_string(1000 + ++rivals), rupees);
    // Both players enter with the same stake, but only the local player is paid below. With a
    // stake of 300.00 and a prize of 600.00, the prize is the two stakes together.
    for (const std::string& who : {LocalPlayer::userId(), rival})
      ASSERT_EQ(table
                    .request("POST", "/server/v1/games/" + game + "/entries",
                             R"({"userId":")" + who + R"(","amount":")" + amount + R"(","currency":"INR"})", auth)
                    .status,
                200);
    ASSERT_EQ(table
                  .request("POST", "/server/v1/games/" + game + "/payouts",
                           R"({"userId":")" + LocalPlayer::userId() + R"(","amount":")" + prize + R"("})", auth)
                  .status,
              200);
  }

  std::string fundedRival(HttpTestClient& http, const std::string& mobile, int rupees) {
    // Parses without an error code, so a reply that is not JSON throws and ends the test.
    const auto json = [](const HttpReply& reply) { return boost::json::parse(reply.body); };
    EXPECT_EQ(http.request("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":")" + mobile + "\"}").status, 200);
    const auto in = json(http.request(
        "POST", "/api/Client/Login/VerifyOtp",
        R"({"mobile":")" + mobile + R"(","otp":")" + backend.lastCode(mobile) + R"(","referralCode":""})"));
    const std::string id(in.at("userId").as_string());
    // A game without a stake needs no money, so the order and the payment are skipped.
    if (rupees == 0) return id;
    // Ordering needs the rival's own token and user id, both taken from the sign-in reply. The
    // payment page afterwards is used without them.
    const auto order =
        json(http.request("POST", "/api/Client/Orders/CreateOrder",
                          R"({"userId":")" + id + R"(","amount":)" + std::to_string(rupees) + ".0}",
                          {{"Authorization", "Bearer " + std::string(in.at("token").as_string())}, {"userId", id}}));
    const std::string orderId = std::to_string(order.at("orderId").as_int64());
    const auto page = http.request(
        "GET",
        "/pay?OrderNo=" + orderId + "&TotalAmount=" + std::to_string(rupees) + "&CustomerName=R&MobileNo=" + mobile, "",
        {}, "");
    const auto at = page.body.find("name=\"nonce\" value=\"");
    EXPECT_NE(at, std::string::npos);
    // The nonce starts 20 characters after the match, which is the length of the searched text,
    // and is 32 characters long.
    EXPECT_EQ(http.request("POST", "/pay/confirm", "OrderNo=" + orderId + "&nonce=" + page.body.substr(at + 20, 32), {},
                           "application/x-www-form-urlencoded")
                  .status,
              200);
    return id;
  }

  // gtest builds a new fixture for each test, so the count starts again from 0 along with the new
  // database.
  int rivals = 0;
};

TEST_F(ClientAgainstBackendTest, SignsInReadsTheCatalogueAndDepositsThroughThePaymentPage) {
  signInWithCode();
  EXPECT_EQ(LocalPlayer::mobile(), kMobile);
  // A new player has not chosen a name yet, so the server's default, "Player" and the id, is
  // expected.
  EXPECT_EQ(LocalPlayer::name(), "Player" + LocalPlayer::userId());
  EXPECT_DOUBLE_EQ(LocalPlayer::balance(), 0.0);

  ASSERT_TRUE(run("games", [&](const std::string& id) { api->GetGameDetails(id); }));
  // ASSERT_ because the next line indexes into the list and would read past its end if it were
  // shorter.
  ASSERT_EQ(LocalVariable::Games.size(), 3u);
  EXPECT_EQ(LocalVariable::Games[1].variations[1].hiddenName, "pool_201");
  EXPECT_FALSE(LocalVariable::Bundles[0].androidUrl.empty());
  // Shows that none of the calls so far made the client drop its session.
  EXPECT_EQ(host.forcedLogouts, 0);
  ASSERT_TRUE(run("version", [&](const std::string& id) { api->GetLatestVersion(id); }));
  EXPECT_EQ(host.port, 31000);

  // The deposit: the client makes the order, the web view pays it on the simulator page.
  ASSERT_TRUE(run("order", [&](const std::string& id) { api->CreateOrder(250.0, id); }));
  // CreateOrder leaves the new order's id in this variable, and the payment below is made for that
  // id.
  ASSERT_GT(LocalVariable::orderId, 0);
  const std::string order = std::to_string(LocalVariable::orderId);
  // Stands in for the web view: a separate connection that carries no player token.
  HttpTestClient webView(backend.port());
  const auto page = webView.request(
      "GET", "/pay?OrderNo=" + order + "&TotalAmount=250&CustomerName=Player&MobileNo=" + kMobile, "", {}, "");
  const auto at = page.body.find("name=\"nonce\" value=\"");
  ASSERT_NE(at, std::string::npos) << page.body;
  const auto paid =
      webView.request("POST", "/pay/confirm", "OrderNo=" + order + "&nonce=" + page.body.substr(at + 20, 32), {},
                      "application/x-www-form-urlencoded");
  ASSERT_EQ(paid.status, 200);
  // The page ends with a link in the app's own scheme, with the result as JSON in its query.
  EXPECT_NE(paid.body.find("tpwebview://close?jsonData="), std::string::npos);
  // The payment went past the client, so its balance is old until the details are fetched again.
  ASSERT_TRUE(run("details", [&](const std::string& id) { api->GetUserDetails(id); }));
  EXPECT_DOUBLE_EQ(LocalPlayer::balance(), 250.0);
  EXPECT_DOUBLE_EQ(LocalPlayer::cash(), 250.0);
  // The device's own report of the payment credits nothing more.
  ASSERT_TRUE(run("update", [&](const std::string& id) { api->UpdateOrder(LocalVariable::orderId, "T1", "P1", id); }));
  ASSERT_TRUE(run("details", [&](const std::string& id) { api->GetUserDetails(id); }));
  EXPECT_DOUBLE_EQ(LocalPlayer::balance(), 250.0);
}

TEST_F(ClientAgainstBackendTest, WithdrawsHoldsTheAmountAndHandlesInboxQueriesAndProfile) {
  signInWithCode();
  const auto photo = folder.path() / "passbook.png";
  {
    std::ofstream out(photo, std::ios::binary);
    // These eight bytes are the standard PNG signature, and plain text follows them. Binary mode
    // keeps the line ends in the signature from being changed on platforms that translate them.
    out << std::string("\x89PNG\r\n\x1a\n", 8) << "image";
  }
  ASSERT_TRUE(run("account", [&](const std::string& id) {
    api->UpdateAccount("Asha Rao", "12345678", "HDFC0001234", "HDFC", "MG Road", "asha@okhdfc", photo.string(), id);
  }));
  // Stake, prize and deposit are all zero, so this game can be played before anyone has money.
  winAtTheTable("t1-g1", "0.00", "0.00");
  HttpTestClient order(backend.port());
  // The money is paid in as in the first test: the order through the client, the payment through
  // the page with its nonce.
  ASSERT_TRUE(run("order", [&](const std::string& id) { api->CreateOrder(500.0, id); }));
  const std::string orderId = std::to_string(LocalVariable::orderId);
  const auto page = order.request(
      "GET", "/pay?OrderNo=" + orderId + "&TotalAmount=500&CustomerName=P&MobileNo=" + kMobile, "", {}, "");
  ASSERT_EQ(order
                .request("POST", "/pay/confirm",
                         "OrderNo=" + orderId +
                             "&nonce=" + page.body.substr(page.body.find("name=\"nonce\" value=\"") + 20, 32),
                         {}, "application/x-www-form-urlencoded")
                .status,
            200);
  // The stake takes cash from 500 to 200. Of the 600 paid out, 300 goes back to cash, making 500
  // again, and the other 300 becomes win.
  winAtTheTable("t1-g2", "300.00", "600.00", 300);  // 300 of the cash staked and returned, the rival's 300 won
  ASSERT_TRUE(run("details", [&](const std::string& id) { api->GetUserDetails(id); }));
  ASSERT_DOUBLE_EQ(LocalPlayer::win(), 300.0);
  ASSERT_DOUBLE_EQ(LocalPlayer::cash(), 500.0);

  ASSERT_TRUE(run("withdraw", [&](const std::string& id) { api->CreateWithdrawal("", 120.0, id); }));
  ASSERT_TRUE(run("details", [&](const std::string& id) { api->GetUserDetails(id); }));
  // 300 won less the 120 asked for leaves 180. Cash is untouched, so the balance is 500 + 180 =
  // 680.
  EXPECT_DOUBLE_EQ(LocalPlayer::win(), 180.0) << "the amount is held";
  EXPECT_DOUBLE_EQ(LocalPlayer::balance(), 680.0);
  // 500 is less than the balance of 680 but more than the 180 left in win, so the refusal shows
  // that cash cannot be withdrawn.
  EXPECT_FALSE(run("withdraw", [&](const std::string& id) { api->CreateWithdrawal("", 500.0, id); }));

  ASSERT_TRUE(run("inbox", [&](const std::string& id) { api->GetMessages(0, id); }));
  // Kept for the comparison after one message has been read and another deleted.
  const int unread = LocalVariable::unreadMessageCount;
  ASSERT_GE(LocalVariable::Messages.size(), 5u);  // three broadcasts, the deposit, the withdrawal
  const int first = LocalVariable::Messages.front().id;
  const int last = LocalVariable::Messages.back().id;
  ASSERT_TRUE(run("read", [&](const std::string& id) { api->ReadMessage(first, id); }));
  ASSERT_TRUE(run("delete", [&](const std::string& id) { api->DeleteMessage(last, id); }));
  // Emptied so that the checks below see only what the second fetch brings.
  LocalVariable::Messages.clear();
  ASSERT_TRUE(run("inbox", [&](const std::string& id) { api->GetMessages(0, id); }));
  // Both messages were unread, so reading one and deleting the other each take one off: 5 unread
  // would become 3.
  EXPECT_EQ(LocalVariable::unreadMessageCount, unread - 2);
  EXPECT_FALSE(LocalVariable::Messages.front().isNew);
  EXPECT_NE(LocalVariable::Messages.back().id, last);

  ASSERT_TRUE(run("query", [&](const std::string& id) { api->CreateQuery("Withdrawal", "When does it arrive?", id); }));
  ASSERT_TRUE(run("queries", [&](const std::string& id) { api->GetQueries(0, id); }));
  // ASSERT_ guards the index on the next line.
  ASSERT_EQ(LocalVariable::Queries.size(), 1u);
  EXPECT_EQ(LocalVariable::Queries[0].status, "Pending");

  ASSERT_TRUE(run("profile", [&](const std::string& id) {
    api->UpdateUserDetails("Asha", "12 Long Street, Bengaluru", "Karnataka", "asha@example.in", 3, id);
  }));
  // Fetched again so that the name and avatar checked below come from the server and not from what
  // the client just sent.
  ASSERT_TRUE(run("details", [&](const std::string& id) { api->GetUserDetails(id); }));
  EXPECT_EQ(LocalPlayer::name(), "Asha");
  EXPECT_EQ(LocalPlayer::avatarId(), 3);
  EXPECT_EQ(host.forcedLogouts, 0);
}

TEST_F(ClientAgainstBackendTest, GuestSignInGivesAPlayerWithoutAWallet) {
  ASSERT_TRUE(run("guest", [&](const std::string& id) { api->GenerateGuestUser(id); }));
  ASSERT_FALSE(LocalPlayer::userId().empty());
  ASSERT_TRUE(run("details", [&](const std::string& id) { api->GetUserDetails(id); }));
  EXPECT_EQ(LocalPlayer::name(), "Guest" + LocalPlayer::userId());
  // A guest may not order, but the refusal must not sign the guest out, which the next line
  // checks.
  EXPECT_FALSE(run("order", [&](const std::string& id) { api->CreateOrder(100.0, id); }));
  EXPECT_EQ(host.forcedLogouts, 0);
}

}  // namespace
}  // namespace tp::backend::test
