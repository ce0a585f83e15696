// The wallet and player service panels inside the real lobby: its switches, back key and top
// bar drive them and they drive it.

#include "tests/services/LobbyPanelsFixture.hpp"

#include "engine/services/headless/HeadlessWebView.hpp"

namespace Velmora::test {
namespace {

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

// Without saved bank details the withdrawal opens the details form; its back key goes back to
// the wallet (the withdrawal would only open the form again); with them it goes to the withdrawal.
TEST_F(LobbyPanelsTest, TheBankDetailsBackKeyNeverLeadsBackToTheForm) {
  openLobby();
  ui().LoadWallet();
  ASSERT_TRUE(settle());
  ASSERT_TRUE(tester->tap("Canvas/Panels/Wallet/Content/WithdrawBtn"));
  EXPECT_TRUE(panelActive("Account"));
  tester->pressBack();
  EXPECT_TRUE(panelActive("Wallet"));

  LocalVariable::accountHolder = "Meera Rao";
  LocalVariable::accountNumber = "001234567890";
  LocalVariable::ifscCode = "HDFC0000123";
  LocalVariable::bankName = "HDFC Bank";
  LocalVariable::branchName = "Pune";
  LocalVariable::upiId = "meera@upi";
  ui().LoadAccount();
  tester->pressBack();
  EXPECT_TRUE(panelActive("Withdraw"));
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
  // The profile shows without the lobby's bars: its own header and back button are not covered.
  ASSERT_TRUE(settle());
  tester->advance(1.0);  // the dialog's closing animation
  EXPECT_FALSE(ui().TopBar->activeInHierarchy());
  ASSERT_TRUE(tester->tap("Canvas/Panels/Profile/Header/BackButton"));
  EXPECT_FALSE(panelActive("Profile"));
}

TEST_F(LobbyPanelsTest, OpeningAndClosingEveryPanel200TimesLeavesTheObjectCountFlat) {
  scriptEveryFetch();
  openLobby();
  std::size_t afterFirst = 0;
  for (int round = 0; round < 200; ++round) {
    ASSERT_TRUE(cycleEveryPanel()) << "round " << round;
    if (round == 0) afterFirst = objectCount();
    ASSERT_EQ(objectCount(), afterFirst) << "round " << round;
  }
  EXPECT_EQ(dialogs().size(), 0u) << topDialog();
  EXPECT_EQ(server.on("GET", "/api/Client/Offer/GetOfferDetails").hits(), 200);  // every showing fetched
  EXPECT_EQ(server.on("GET", "/api/Client/Queries/GetQueries").hits(), 200);
}

}  // namespace
}  // namespace Velmora::test
