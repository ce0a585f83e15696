// A signed-in headless client in the real lobby against the real tp-backend (a child process
// over a temporary database): deposits through the payment page, history paging, bank details
// with a passbook picture, a withdrawal, the inbox, a support query, the profile and logout.

#include "tests/app/AppTestFixture.hpp"
#include "tests/backend/BackendProcess.hpp"
#include "tests/backend/HttpTestClient.hpp"
#include "tests/services/OtpSignIn.hpp"
#include "tests/support/TempFolder.hpp"

#include "engine/services/headless/HeadlessWebView.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/InputField.hpp"
#include "lobby/LobbyScreens.hpp"
#include "lobby/MainSceneUiHandler.hpp"
#include "services/MainScenePanels.hpp"
#include "wallet/WebViewManager.hpp"

#include <boost/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>

namespace Velmora::test {
namespace {

using tp::backend::test::BackendProcess;
using tp::backend::test::HttpReply;
using tp::backend::test::HttpTestClient;

boost::json::object json(const HttpReply& reply) {
  boost::system::error_code ec;
  boost::json::value value = boost::json::parse(reply.body, ec);
  return !ec && value.is_object() ? value.as_object() : boost::json::object();
}

class PlayerE2eTest : public AppTest {
 protected:
  PlayerE2eTest() {
    signIn();
    headless.keyValueStore.setString("_isLoggedIn", "True");
    headless.keyValueStore.setString("_userId", userId);
    headless.keyValueStore.setString("_authToken", token);
    headless.keyValueStore.flush();
    address = "http://127.0.0.1:" + std::to_string(backend.port());
    config.backendAddress = address;
    config.isPlayStoreBuild = true;
    config.useLocalIP = true;  // no master server in this test: a closed port
    config.masterServerPort = 1;
    config.avatars = {"avatar_0", "avatar_1", "avatar_2"};
    MainSceneConfig lobby;
    lobby.panels.push_back(
        MainScenePanels(headless.services(),
                        WalletSettings{.paymentPageAddress = address + "/pay?", .supportChatLink = "https://wa.me/911"},
                        ServicesSettings{.siteAddress = address + "/"}));
    LobbyScreens::Register(tester->world(), headless.services(), std::move(lobby));
    start();
    EXPECT_TRUE(settle([&] { return activeScreen() == "MainScene" && panelActive("Home"); }));
    idle();
  }
  ~PlayerE2eTest() override { WebViewManager::reset(); }

  void signIn() {
    const OtpSignIn in = signInByOtp(backend, kTestMobile);
    ASSERT_FALSE(in.token.empty()) << backend.log();
    token = in.token;
    userId = in.userId;
    // Past sign-up, so the lobby opens on its home panel.
    const auto details = json(
        http.request("PUT", "/api/Client/GameUsers/UpdateUserDetails",
                     R"({"userId":")" + userId +
                         R"(","userName":"Asha","avatarId":1,"address":"12 Station Road, Pune","state":"Maharashtra",)"
                         R"("emailId":"asha@example.in"})",
                     {{"Authorization", "Bearer " + token}, {"userId", userId}}));
    EXPECT_TRUE(details.at("status").as_bool());
  }

  // Frames until `done`; the clock stands still while a request to the back end is on its way.
  bool settle(const std::function<bool()>& done) { return tp::test::framesUntil(done, *tester, headless.http); }
  // Frames until no request is in flight and no indicator is up.
  bool idle() {
    tester->frames(1);
    return settle([&] { return headless.http.activeCount() == 0 && !GeneralFX::instance()->isLoadingOpen(); });
  }
  bool panelActive(const std::string& name) { return tester->isActive("Canvas/Panels/" + name); }
  std::string text(const std::string& path) { return tester->text("Canvas/Panels/" + path); }
  void tap(const std::string& path) {
    ASSERT_TRUE(tester->tap("Canvas/Panels/" + path)) << path << " (dialog: " << topDialog() << ")";
    idle();
  }
  void type(const std::string& path, const std::string& value) {
    tester->object("Canvas/Panels/" + path).getComponent<tp::engine::InputField>()->setText(value);
  }
  std::string topDialog() {
    const auto open = dialogs();
    return open.empty() ? std::string("<none>") : textOf(*open.back(), "Box/Message");
  }
  void closeDialog() {
    const auto open = dialogs();
    ASSERT_FALSE(open.empty());
    tester->advance(0.5);  // the dialog's opening animation
    tapIn(*open.back(), "Box/OkBtn");
    tester->advance(1.0);
    idle();
  }
  MainSceneUiHandler& ui() { return *MainSceneUiHandler::instance(); }

  HttpReply asClient(const std::string& method, const std::string& target) {
    return http.request(method, target, "{}", {{"Authorization", "Bearer " + token}, {"userId", userId}});
  }
  HttpReply asTableServer(const std::string& target, const std::string& body) {
    return http.request("POST", target, body,
                        {{"Authorization", std::string("Bearer ") + tp::backend::test::kProcessServerSecret}});
  }

  // Another player with `rupees` deposited, to stake against at the table; returns the user id.
  std::string fundedRival(const std::string& mobile, int rupees) {
    const OtpSignIn in = signInByOtp(backend, mobile);
    EXPECT_FALSE(in.token.empty()) << backend.log();
    const std::string& id = in.userId;
    const auto order = json(http.request("POST", "/api/Client/Orders/CreateOrder",
                                         R"({"userId":")" + id + R"(","amount":)" + std::to_string(rupees) + ".0}",
                                         {{"Authorization", "Bearer " + in.token}, {"userId", id}}));
    const std::string orderId = std::to_string(order.at("orderId").as_int64());
    const HttpReply page = http.request(
        "GET",
        "/pay?OrderNo=" + orderId + "&TotalAmount=" + std::to_string(rupees) + "&CustomerName=R&MobileNo=" + mobile, "",
        {}, "");
    std::smatch nonce;
    EXPECT_TRUE(std::regex_search(page.body, nonce, std::regex(R"re(name="nonce" value="([0-9a-f]+)")re")));
    EXPECT_EQ(http.request("POST", "/pay/confirm", "OrderNo=" + orderId + "&nonce=" + nonce[1].str(),
                           {{"Accept", "application/json"}}, "application/x-www-form-urlencoded")
                  .status,
              200);
    return id;
  }

  // Drives the payment page as a person would: loads it from the address the client opened,
  // submits its confirm form, and hands the page's close link to the web view `times` times.
  void payOnThePage(int times) {
    tp::engine::HeadlessWebView* view = headless.webViews.lastView();
    ASSERT_NE(view, nullptr);
    const std::string url = view->url();
    ASSERT_EQ(url.rfind(address + "/pay?", 0), 0u) << url;
    const HttpReply page = http.request("GET", url.substr(address.size()), "", {}, "");
    ASSERT_EQ(page.status, 200) << page.body;
    std::smatch order, nonce;
    ASSERT_TRUE(std::regex_search(page.body, order, std::regex(R"re(name="OrderNo" value="(\d+)")re")));
    ASSERT_TRUE(std::regex_search(page.body, nonce, std::regex(R"re(name="nonce" value="([0-9a-f]+)")re")));
    const HttpReply confirmed =
        http.request("POST", "/pay/confirm", "OrderNo=" + order[1].str() + "&nonce=" + nonce[1].str(),
                     {{"Accept", "application/json"}}, "application/x-www-form-urlencoded");
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    const std::string closeLink(json(confirmed).at("closeLink").as_string());
    for (int i = 0; i < times; ++i) view->postMessage(closeLink);
    idle();
  }

  // Rows shown on each page of the history, pressing "next" while it is enabled.
  std::vector<int> historyPages() {
    const std::string list = "Canvas/Panels/TxnHistory/Content/";
    const auto rowsShown = [&] {
      int shown = 0;
      for (int slot = 0; slot < 20; ++slot) {
        const std::string row = list + "HistoryScroll/HistoryRow_Parent/Row" + std::to_string(slot);
        if (tester->exists(row) && tester->isActive(row)) ++shown;
      }
      return shown;
    };
    std::vector<int> counts{rowsShown()};
    while (tester->isActive(list + "NavParent") &&
           tester->object(list + "NavParent/NextBtn").getComponent<tp::engine::Button>()->interactable) {
      tap("TxnHistory/Content/NavParent/NextBtn");
      counts.push_back(rowsShown());
    }
    return counts;
  }

  tp::test::TempFolder folder;
  BackendProcess backend{folder.path()};
  HttpTestClient http{backend.port()};
  std::string address;
  std::string token;
  std::string userId;
};

TEST_F(PlayerE2eTest, WalletFromDepositToWithdrawal) {
  ui().LoadWallet();
  idle();
  EXPECT_EQ(text("Wallet/Content/Balance"), "0.00");

  // (a) A deposit of 500 through the payment page, whose close arrives twice.
  tap("Wallet/Content/DepositBtn");
  type("Deposit/Content/Amount", "500");
  tap("Deposit/Content/DepositBtn");
  payOnThePage(2);
  EXPECT_EQ(topDialog(), "Transaction Successfull.");
  EXPECT_EQ(dialogs().size(), 1u);
  ASSERT_EQ(headless.urlOpener.opened().size(), 1u);
  EXPECT_EQ(headless.urlOpener.opened()[0].rfind("upi://pay?pa=", 0), 0u);
  closeDialog();
  EXPECT_EQ(dialogs().size(), 0u) << topDialog();
  ui().LoadWallet();
  idle();
  EXPECT_EQ(dialogs().size(), 0u) << topDialog();
  EXPECT_EQ(text("Wallet/Content/Balance"), "500.00");
  EXPECT_EQ(text("Wallet/Content/CashBalance"), "500.00");

  // (d) 66 more transactions from 22 games won against a rival (an entry fee, the stake
  // returned and the winnings each), then the history page by page with each filter.
  const std::string rival = fundedRival("919800000777", 500);
  for (int game = 1; game <= 22; ++game) {
    const std::string path = "/server/v1/games/e2e-" + std::to_string(game);
    for (const std::string& who : {userId, rival})
      ASSERT_EQ(
          asTableServer(path + "/entries", R"({"userId":")" + who + R"(","amount":"10.00","currency":"INR"})").status,
          200);
    ASSERT_EQ(asTableServer(path + "/payouts", R"({"userId":")" + userId + R"(","amount":"20.00"})").status, 200);
  }
  tap("Wallet/Content/TxnHistoryBtn");
  EXPECT_EQ(historyPages(), (std::vector<int>{20, 20, 20, 7}));
  tap("TxnHistory/Content/FilterBox_Parent/Credit");
  EXPECT_EQ(historyPages(), (std::vector<int>{20, 20, 5}));  // the deposit, 22 stakes returned, 22 winnings
  tap("TxnHistory/Content/FilterBox_Parent/Debit");
  EXPECT_EQ(historyPages(), (std::vector<int>{20, 2}));  // 22 entry fees

  // (c) Bank details with a passbook picture: the back end keeps the file under its own name.
  ui().LoadWithdraw();
  idle();
  ASSERT_TRUE(panelActive("Account"));
  type("Account/Content/AccountHolder", "Asha Rao");
  type("Account/Content/AccountNumber", "123456789012");
  type("Account/Content/IFSC", "SBIN0001234");
  type("Account/Content/BankName", "State Bank");
  type("Account/Content/BranchName", "Pune");
  type("Account/Content/UpiId", "asha@upi");
  const std::string picture = (folder.path() / "my passbook.png").string();
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1000, 'x');
  std::ofstream(picture, std::ios::binary) << bytes;
  tap("Account/Content/GalleryBtn");
  ASSERT_TRUE(headless.imagePicker.choose(picture));
  tester->frames(1);
  EXPECT_EQ(text("Account/Content/PhotoInfo"), "my passbook.png");
  tap("Account/Content/SaveBtn");
  EXPECT_TRUE(panelActive("Withdraw"));  // the details now stored open the withdrawal
  const std::filesystem::path uploads = backend.dataFolder() / "uploads" / "passbook";
  std::vector<std::filesystem::path> stored;
  for (const auto& entry : std::filesystem::directory_iterator(uploads)) stored.push_back(entry.path());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_TRUE(std::regex_match(stored[0].filename().string(), std::regex("[0-9a-f]{32}\\.png")));
  std::ifstream kept(stored[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bytes);

  // (b) A withdrawal of 150 of the 220 won: the wallet shows it held.
  type("Withdraw/Content/AmountText", "150");
  tap("Withdraw/Content/WithdrawBtn");
  EXPECT_EQ(topDialog(), "Request saved successfully.");
  closeDialog();
  EXPECT_TRUE(panelActive("Wallet"));
  EXPECT_EQ(text("Wallet/Content/WinBalance"), "70.00");
  EXPECT_EQ(text("Wallet/Content/Balance"), "570.00");  // the 500 cash staked and returned + 70 won
}

TEST_F(PlayerE2eTest, InboxSupportProfileAndLogout) {
  // (e) Read and delete inbox messages.
  ui().LoadInboxList();
  idle();
  const std::string rows = "Canvas/Panels/InboxList/Content/MessageScroll/MessageRow_Parent/";
  ASSERT_TRUE(tester->exists(rows + "Row0"));
  const int firstId = LocalVariable::Messages.at(0).id;
  const std::size_t held = LocalVariable::Messages.size();
  tap("InboxList/Content/MessageScroll/MessageRow_Parent/Row0");
  EXPECT_TRUE(panelActive("InboxView"));
  EXPECT_TRUE(settle([&] {
    const boost::json::object inbox = json(asClient("GET", "/api/Client/Messages/GetMessages?userId=" + userId));
    for (const auto& message : inbox.at("data").as_array()) {
      if (message.at("id").as_int64() == firstId) return !message.at("isNew").as_bool();
    }
    return false;
  }));
  ui().LoadInboxList();
  idle();
  tap("InboxList/Content/MessageScroll/MessageRow_Parent/Row0/DeleteBtn");
  EXPECT_EQ(LocalVariable::Messages.size(), held - 1);
  for (const auto& message : LocalVariable::Messages) EXPECT_NE(message.id, firstId);

  // (f) A support query and its state as the operator moves it.
  ui().LoadSupportList();
  idle();
  tap("SupportList/Content/AddQueryBtn");
  type("SupportCreate/Content/Title", "Deposit question");
  type("SupportCreate/Content/Description", "How long does a deposit take?");
  tap("SupportCreate/Content/SaveBtn");
  ASSERT_TRUE(panelActive("SupportList"));
  EXPECT_EQ(text("SupportList/Content/QueryScroll/QueryRow_Parent/Row0/Status"), "Pending");
  const int queryId = LocalVariable::Queries.at(0).id;
  ASSERT_EQ(http.request("POST", "/admin/v1/queries/" + std::to_string(queryId), R"({"status":"In Progress"})",
                         {{"Authorization", std::string("Bearer ") + tp::backend::test::kProcessAdminSecret}})
                .status,
            200);
  ui().LoadSupportList();
  idle();
  EXPECT_EQ(text("SupportList/Content/QueryScroll/QueryRow_Parent/Row0/Status"), "In Progress");

  // (g) A new name from the profile form reaches the lobby's top bar.
  ui().LoadEditProfile();
  idle();
  type("EditProfile/Content/NameInput", "Meera");
  type("EditProfile/Content/AddressInput", "12 Station Road, Pune 411001");
  type("EditProfile/Content/EmailInput", "meera@example.in");
  tap("EditProfile/Content/SaveBtn");
  closeDialog();
  EXPECT_TRUE(panelActive("Profile"));
  EXPECT_EQ(text("Profile/Content/Name"), "Meera");
  EXPECT_EQ(tester->text("Canvas/TopBar/PlayerName"), "Meera");

  // (h) Logout ends the session: the old token is refused afterwards.
  ui().LoadSettings();
  idle();
  tap("Settings/Content/LogoutBtn");
  EXPECT_TRUE(settle([&] { return activeScreen() == "LoginScene"; }));
  const auto after = json(asClient("GET", "/api/Client/GameUsers/GetUserDetails?userId=" + userId));
  EXPECT_FALSE(after.at("isValidSession").as_bool());
}

}  // namespace
}  // namespace Velmora::test
