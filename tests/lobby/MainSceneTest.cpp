// The lobby as a signed-in player sees it: the opening fetches and what they fill (rows and
// tiles, bars, badge), their failures with Retry and Re-Login, sign-up before anything else,
// the tiles, and the back key's rules across panels.

#include "tests/lobby/MainSceneTestFixture.hpp"

#include "app/DialogBoxController.hpp"

namespace Velmora::test {
namespace {

// Runs the lobby against scripted user details, messages and catalogue, and checks what the
// opening fetches fill, how their failures are offered to the player, and where the back key
// leads. User details come first and decide the path: a blank address leads to profile editing,
// otherwise the catalogue follows and Home is built. Tests of an ordinary opening call openLobby,
// while the others script their answer first and start the app themselves, since the fetches begin
// with the start.
TEST_F(MainSceneTest, OpeningFillsTheBarsAndOneRowPerCategoryWithGames) {
  openLobby();
  EXPECT_TRUE(panelActive("Home"));
  EXPECT_TRUE(tester->isActive("Canvas/TopBar"));
  EXPECT_TRUE(tester->isActive("Canvas/BottomBar"));
  EXPECT_EQ(tester->text("Canvas/TopBar/PlayerName"), "Asha");
  EXPECT_EQ(tester->text("Canvas/TopBar/PlayerId"), "100001");
  EXPECT_EQ(tester->text("Canvas/TopBar/BalanceBox/Balance"), "50.00");
  EXPECT_TRUE(tester->isActive("Canvas/BottomBar/HomeTab/Selected"));
  EXPECT_FALSE(tester->isActive("Canvas/BottomBar/HomeTab/Default"));
  EXPECT_TRUE(tester->isActive("Canvas/BottomBar/WalletTab/Default"));
  EXPECT_EQ(tester->text("Canvas/BottomBar/InboxTab/InboxBadge/Text"), "3");
  EXPECT_FALSE(GeneralFX::instance()->isLoadingOpen());
  // Set once the user details are in; the failure test below finds it still false, and the new
  // player's test finds it true without a catalogue.
  EXPECT_TRUE(GeneralManager::instance()->corvaneFlag());

  const std::string rows = kHomeRows;
  EXPECT_EQ(tester->text(rows + "/Category_1/Title"), "Rummy");
  EXPECT_TRUE(tester->exists(rows + "/Category_1/GameBox_Parent/Game_points_rummy"));
  EXPECT_TRUE(tester->exists(rows + "/Category_1/GameBox_Parent/Game_pool_rummy"));
  EXPECT_FALSE(tester->exists(rows + "/Category_1/GameBox_Parent/Game_no_art_game"));
  EXPECT_FALSE(tester->exists(rows + "/Category_2")) << "a category without games has no row";
  // The same game may stand in two categories, and each row then has its own tile for it.
  EXPECT_TRUE(tester->exists(rows + "/Category_3/GameBox_Parent/Game_pool_rummy"));
  EXPECT_EQ(tester->text(rows + "/Category_1/GameBox_Parent/Game_points_rummy/Name"), "Points Rummy");
  // The tile uses the square picture; the room list shows the round one of the same game.
  EXPECT_EQ(tester->object(rows + "/Category_1/GameBox_Parent/Game_points_rummy/Icon")
                .getComponent<tp::engine::Image>()
                ->sprite,
            "points_rummy_square");
}

TEST_F(MainSceneTest, InboxBadgeShowsAtMost99AndHidesAtZero) {
  openLobby();
  for (const auto& [unread, shown, visible] :
       {std::tuple{150, "99", true}, std::tuple{0, "0", false}, std::tuple{1, "1", true}}) {
    LocalVariable::unreadMessageCount = unread;
    // The count is written directly, so the badge has to be told to redraw. At 150 it shows 99,
    // and at 0 it is hidden although its text is still set, which is why the text is read from the
    // component.
    ui().UpdateInboxBadge();
    EXPECT_EQ(tester->object("Canvas/BottomBar/InboxTab/InboxBadge/Text").getComponent<tp::engine::Text>()->text,
              shown);
    EXPECT_EQ(tester->isActive("Canvas/BottomBar/InboxTab/InboxBadge"), visible) << unread;
  }
}

TEST_F(MainSceneTest, FailedUserDetailsOfferRetryAndReLoginBehindTheSpinner) {
  server.on("GET", kUserDetailsPath).reply(200, refusal("Server busy"));
  startPastVersionCheck();
  ASSERT_TRUE(awaitRoute("GET", kUserDetailsPath, 1));
  auto open = dialogs();
  // Exactly one dialog: a failed fetch must not stack several questions.
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(textOf(*open[0], "Box/Message"), "Server busy");
  EXPECT_EQ(textOf(*open[0], "Box/YesBtn/Text"), "Retry");
  EXPECT_EQ(textOf(*open[0], "Box/NoBtn/Text"), "Re-Login");
  EXPECT_TRUE(GeneralFX::instance()->isLoadingOpen());
  EXPECT_FALSE(GeneralManager::instance()->corvaneFlag());

  // The better answer has to be in place before Retry is tapped, as the tap sends the request
  // again.
  server.on("GET", kUserDetailsPath).reply(200, userDetails("12 Park Road", 50));
  tapIn(*open[0], "Box/YesBtn");
  // Waiting for the catalogue shows that Retry resumes the whole opening and does not stop after
  // the user details.
  ASSERT_TRUE(awaitRoute("GET", kGameDetailsPath, 1));
  EXPECT_EQ(server.on("GET", kUserDetailsPath).hits(), 2);
  EXPECT_TRUE(panelActive("Home"));
  EXPECT_FALSE(GeneralFX::instance()->isLoadingOpen());
}

TEST_F(MainSceneTest, ReLoginAfterAFailedCatalogueGoesToTheLoginScreen) {
  // Only the second fetch fails; the user details keep the fixture's good answer.
  server.on("GET", kGameDetailsPath).reply(503, "");
  startPastVersionCheck();
  ASSERT_TRUE(awaitRoute("GET", kGameDetailsPath, 1));
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(textOf(*open[0], "Box/Message"), APIManager::kRequestError);
  tapIn(*open[0], "Box/NoBtn");
  // The change of screen is not finished within the tap, so a few frames have to pass.
  tester->frames(2);
  EXPECT_EQ(activeScreen(), "LoginScene");
}

TEST_F(MainSceneTest, NewPlayerCompletesTheProfileFirstAndBackThereAsksToExit) {
  // The address is a single blank. It has to count as missing, though the name and e-mail are
  // filled.
  server.on("GET", kUserDetailsPath).reply(200, userDetails(" ", 0));
  startPastVersionCheck();
  ASSERT_TRUE(awaitRoute("GET", kUserDetailsPath, 1));
  EXPECT_TRUE(panelActive("EditProfile"));
  EXPECT_FALSE(tester->isActive("Canvas/TopBar"));
  // The catalogue must wait until the profile is complete.
  EXPECT_EQ(server.on("GET", kGameDetailsPath).hits(), 0);
  EXPECT_TRUE(GeneralManager::instance()->corvaneFlag());
  tester->pressBack();
  EXPECT_EQ(topDialog(), "Do you want to exit the app?");
  // Unlike a signed-up player, who goes back to the profile, a new player has nowhere to return to
  // and stays here.
  EXPECT_TRUE(panelActive("EditProfile"));
}

TEST_F(MainSceneTest, TileOfAGameWithoutRoomsSaysSo) {
  openLobby();
  ASSERT_TRUE(tester->tap(std::string(kHomeRows) + "/Category_3/GameBox_Parent/Game_closed_game"));
  EXPECT_EQ(topDialog(), "No Rooms Available.\nPlease try again later.");
  // The check for rooms comes before the hand-over, so the download panel does not open.
  EXPECT_FALSE(tester->isActive("Canvas/Overlays/GameDownload"));
}

TEST_F(MainSceneTest, BackKeyRulesAcrossPanels) {
  openLobby();
  // Home: the exit question; back again closes it.
  tester->pressBack();
  EXPECT_EQ(topDialog(), "Do you want to exit the app?");
  tester->pressBack();
  tester->advance(0.5);
  EXPECT_TRUE(dialogs().empty());

  // Wallet, then its deposit: back returns to the wallet, then home.
  ui().LoadWallet();
  EXPECT_TRUE(tester->isActive("Canvas/BottomBar/WalletTab/Selected"));
  // Opened from the wallet, so one press leads there and a second one home.
  ui().LoadDeposit();
  tester->pressBack();
  EXPECT_TRUE(panelActive("Wallet"));
  tester->pressBack();
  EXPECT_TRUE(panelActive("Home"));

  // The panel's own back button follows the same rules.
  ui().LoadProfile();
  ASSERT_TRUE(tester->tap("Canvas/Panels/Profile/Header/BackButton"));
  EXPECT_TRUE(panelActive("Home"));

  // Profile editing of a signed-up player goes back to the profile.
  ui().LoadEditProfile();
  tester->pressBack();
  EXPECT_TRUE(panelActive("Profile"));
  EXPECT_FALSE(panelActive("EditProfile"));
}

TEST_F(MainSceneTest, RefreshRebuildsTheLobbyFromScratch) {
  openLobby();
  ASSERT_TRUE(tester->tap("Canvas/TopBar/RefreshBtn"));
  tester->frames(1);
  // Hit 1 was the opening, so the rebuilt lobby's catalogue is hit 2. The user details are fetched
  // again as well, which shows a full restart and not just redrawn rows.
  ASSERT_TRUE(awaitRoute("GET", kGameDetailsPath, 2));
  EXPECT_EQ(server.on("GET", kUserDetailsPath).hits(), 2);
  EXPECT_TRUE(panelActive("Home"));
  EXPECT_TRUE(tester->exists(std::string(kHomeRows) + "/Category_1"));
}

}  // namespace
}  // namespace Velmora::test
