// The wallet and player service panels inside the real lobby: its switches, back key and top
// bar drive them and they drive it.

#include "tests/lobby/MainSceneTestFixture.hpp"

#include "engine/services/headless/HeadlessWebView.hpp"
#include "services/MainScenePanels.hpp"
#include "wallet/WebViewManager.hpp"

namespace Velmora::test {
namespace {

class LobbyPanelsTest : public MainSceneTest {
 protected:
  LobbyPanelsTest() {
    lobbyConfig.panels = {MainScenePanels(
        headless.services(),
        WalletSettings{.paymentPageAddress = "http://127.0.0.1:1/pay?", .supportChatLink = "https://wa.me/911"},
        ServicesSettings{.siteAddress = "https://example.test/"})};
  }
  ~LobbyPanelsTest() override { WebViewManager::reset(); }
};

TEST_F(LobbyPanelsTest, TheWalletsPanelsFollowTheLobbysSwitchesAndBackKey) {
  openLobby();
  ui().LoadWallet();
  EXPECT_TRUE(panelActive("Wallet"));
  ASSERT_TRUE(awaitRoute("GET", kUserDetailsPath, 2));
  EXPECT_EQ(tester->text("Canvas/Panels/Wallet/Content/Balance"), "50.00");
  ASSERT_TRUE(tester->tap("Canvas/Panels/Wallet/Content/DepositBtn"));
  EXPECT_TRUE(panelActive("Deposit"));

  server.on("POST", "/api/Client/Orders/CreateOrder").reply(200, okAnswer(R"("orderId":9001)"));
  setInput("Canvas/Panels/Deposit/Content/Amount", "100");
  ASSERT_TRUE(tester->tap("Canvas/Panels/Deposit/Content/DepositBtn"));
  ASSERT_TRUE(awaitRoute("POST", "/api/Client/Orders/CreateOrder", 1));
  ASSERT_NE(headless.webViews.lastView(), nullptr);
  tester->pressBack();  // the payment page keeps the back key
  EXPECT_TRUE(panelActive("Deposit"));

  server.on("PUT", "/api/Client/Orders/UpdateOrder").reply(200, refusal("Payment not received yet."));
  headless.webViews.lastView()->postMessage("tpwebview://close?jsonData=cancelled");
  ASSERT_TRUE(awaitRoute("PUT", "/api/Client/Orders/UpdateOrder", 1));
  EXPECT_EQ(topDialog(), "Payment not received yet.");
  tester->pressBack();  // closes the dialog
  tester->advance(1.0);
  tester->pressBack();  // back to the wallet
  EXPECT_TRUE(panelActive("Wallet"));
}

TEST_F(LobbyPanelsTest, ASavedProfileNameReachesTheTopBar) {
  openLobby();
  ui().LoadEditProfile();
  EXPECT_TRUE(panelActive("EditProfile"));
  setInput("Canvas/Panels/EditProfile/Content/NameInput", "Meera");
  setInput("Canvas/Panels/EditProfile/Content/AddressInput", "12 Park Road, Pune 411001");
  server.on("PUT", "/api/Client/GameUsers/UpdateUserDetails").reply(200, okAnswer());
  ASSERT_TRUE(tester->tap("Canvas/Panels/EditProfile/Content/SaveBtn"));
  ASSERT_TRUE(awaitRoute("PUT", "/api/Client/GameUsers/UpdateUserDetails", 1));
  EXPECT_EQ(topDialog(), "Profile saved successfully.");

  server.on("GET", kUserDetailsPath)
      .reply(200, okAnswer(R"("userId":"100001","userName":"Meera","address":"12 Park Road, Pune 411001",)"
                           R"("emailId":"asha@example.com","balance":50)"));
  server.on("GET", "/api/Client/Stats/GetStats").reply(200, okAnswer(R"("data":[])"));
  tapIn(*dialogs().back(), "Box/OkBtn");
  EXPECT_TRUE(panelActive("Profile"));
  ASSERT_TRUE(awaitRoute("GET", kUserDetailsPath, 2));
  EXPECT_EQ(tester->text("Canvas/Panels/Profile/Content/Name"), "Meera");
  EXPECT_EQ(ui().PlayerName->text, "Meera");
}

std::size_t objectsBelow(const tp::engine::GameObject& object) {
  std::size_t count = 1;
  for (std::size_t i = 0; i < object.childCount(); ++i) count += objectsBelow(object.child(i));
  return count;
}

TEST_F(LobbyPanelsTest, OpeningAndClosingEveryPanel200TimesLeavesTheObjectCountFlat) {
  server.on("GET", "/api/Client/Stats/GetStats").reply(200, okAnswer(R"("data":[{"gameId":0,"gamesPlayed":3}])"));
  server.on("GET", "/api/Client/Offer/GetOfferDetails")
      .reply(200, okAnswer(R"("BonusRooms":[{"id":1,"name":"Points","bonus":[{"id":1,"gamesPlayed":5,"reward":5}]}],)"
                           R"("PrizeRooms":[],"Winners":[{"userName":"A","reward":"5"}])"));
  server.on("GET", "/api/Client/Queries/GetQueries")
      .reply(200, okAnswer(R"("data":[{"id":1,"title":"Q","status":"Pending"}])"));
  server.on("GET", "/api/Client/Transactions/GetTransactionDetails")
      .reply(200, okAnswer(R"("data":[{"id":1,"createTime":"2026-12-24 10:00:00","txnType":"credit","amount":5}])"));
  server.on("GET", kMessagesPath)
      .reply(200, okAnswer(R"("unreadMessages":1,"data":[{"id":1,"title":"Hi","isNew":true}])"));
  openLobby();
  const auto settle = [this] {
    tester->frames(1);
    return tp::test::pollUntil(
        [&] { return headless.http.activeCount() == 0 && !GeneralFX::instance()->isLoadingOpen(); },
        [&] {
          tester->frames(1);
          headless.http.waitForActivity(0.002);
        });
  };
  MainSceneUiHandler& lobby = ui();
  const std::vector<void (MainSceneUiHandler::*)()> switchesInTurn = {
      &MainSceneUiHandler::LoadWallet,          &MainSceneUiHandler::LoadDeposit,
      &MainSceneUiHandler::LoadWithdraw,        &MainSceneUiHandler::LoadTxnHistory,
      &MainSceneUiHandler::LoadInboxList,       &MainSceneUiHandler::LoadSupportList,
      &MainSceneUiHandler::LoadSupportCreate,   &MainSceneUiHandler::LoadProfile,
      &MainSceneUiHandler::LoadEditProfile,     &MainSceneUiHandler::LoadRefer,
      &MainSceneUiHandler::LoadOffers,          &MainSceneUiHandler::LoadSettings,
      &MainSceneUiHandler::LoadAboutUs,         &MainSceneUiHandler::LoadPrivacyPolicy,
      &MainSceneUiHandler::LoadTermsConditions, &MainSceneUiHandler::LoadHome};
  const auto cycle = [&] {
    for (auto load : switchesInTurn) {
      (lobby.*load)();
      ASSERT_TRUE(settle());
    }
  };
  std::size_t afterFirst = 0;
  for (int round = 0; round < 200; ++round) {
    cycle();
    tester->frames(2);  // objects destroyed this frame go at its end
    std::size_t objects = 0;
    for (std::size_t i = 0; i < tester->world().rootCount(); ++i) objects += objectsBelow(tester->world().root(i));
    if (round == 0) afterFirst = objects;
    ASSERT_EQ(objects, afterFirst) << "round " << round;
  }
  EXPECT_EQ(dialogs().size(), 0u) << topDialog();
  EXPECT_EQ(server.on("GET", "/api/Client/Offer/GetOfferDetails").hits(), 200);  // every showing fetched
  EXPECT_EQ(server.on("GET", "/api/Client/Queries/GetQueries").hits(), 200);
}

}  // namespace
}  // namespace Velmora::test
