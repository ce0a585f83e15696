// Offers, referral, settings with logout, and the information pages.

#include "tests/services/ServicesTestFixture.hpp"

#include "api/APIManager.hpp"
#include "services/OfferLineController.hpp"

namespace Velmora::test {
namespace {

// Checks the offers, referral, settings and information panels, from the texts they build to the
// calls they make on the device and the back end. The offer texts are tested as plain functions
// first, then the same rules are seen through the panel, which fills its three tabs from a single
// answer. The other tests change the player's stored state through LocalPlayer or by taps, and
// read the effect from the headless share sheet, clipboard, audio, vibration and page opener.
// Panels pick up changed state when they are displayed, so state is set before Display, or the
// panel is hidden and displayed again.
constexpr const char* kOffers = "/api/Client/Offer/GetOfferDetails";
constexpr const char* kLogout = "/api/Client/Login/Logout";

// Needs no fixture: both functions work from the structs alone, without a world or a server.
TEST(OffersTextTest, PrizeLinesAndWinnerText) {
  APIClasses::GetOfferDetails_PrizeRoom room;
  EXPECT_TRUE(OffersController::GetPrizes(room).empty());  // no games and blank extras: nothing
  // An extra made only of spaces counts as missing, so it must not produce a line.
  room.monthlyExtraBonus = "   ";
  EXPECT_TRUE(OffersController::GetPrizes(room).empty());

  room.dailyGamesPlayed = 5;
  // Rewards are written with grouped thousands and two decimals: 1500 becomes 1,500.00 and 20.5
  // becomes 20.50.
  room.dailyReward = 1500;
  room.monthlyGamesPlayed = 100;
  room.monthlyReward = 20.5;
  room.annuallyCashPrize = "a trip to Goa";
  // Order matters: daily, monthly, annual. The monthly extra is still blank and adds nothing,
  // while the annual cash prize gets its line without any annual games.
  const std::vector<OffersController::PrizeLine> expected = {
      {"Daily", "For 5 games played in a day, you get ₹1,500.00 bonus"},
      {"Monthly", "For 100 games played in a month, you get ₹20.50 bonus"},
      {"Annually - Cash Prize", "Lucky Winner will get a trip to Goa"}};
  EXPECT_EQ(OffersController::GetPrizes(room), expected);

  // Filled by position: name, from date, to date, type, reward, room. The room does not appear in
  // the text.
  APIClasses::GetOfferDetails_Winner winner{"Asha", "2026-12-01", "2026-12-07", "Weekly", "₹500", "Points"};
  // The reward alone is the title; the description carries bold tags, which the panel test below
  // no longer finds in the displayed text.
  EXPECT_EQ(OffersController::GetWinner(winner),
            (OffersController::PrizeLine{
                "₹500", "<b>Asha</b> won '<b>₹500</b>' in Weekly contest. (2026-12-01 to 2026-12-07)"}));
}

class OffersTest : public ServicesTest {
 protected:
  // Room 2 has two bonus steps and room 3 only one, so switching between them shows whether
  // surplus rows are removed. The prize room has daily games and a monthly extra but no monthly
  // games.
  static constexpr const char* kAnswer =
      R"("BonusRooms":[{"id":1,"name":"Points 2P","bonus":[{"id":1,"gamesPlayed":10,"reward":5}]},)"
      R"({"id":2,"name":"Points 6p","bonus":[{"id":2,"gamesPlayed":10,"reward":5},{"id":3,"gamesPlayed":50,"reward":1500}]},)"
      R"({"id":3,"name":"Pool","bonus":[{"id":4,"gamesPlayed":20,"reward":10}]}],)"
      R"("PrizeRooms":[{"id":5,"name":"Deals","dailyGamesPlayed":5,"dailyReward":100,"monthlyExtraBonus":"a phone"}],)"
      R"("Winners":[{"userName":"Asha","fromDate":"2026-12-01","toDate":"2026-12-07","type":"Weekly","reward":"₹500","roomName":"Deals"}])";
  std::string content(const std::string& path) { return "Canvas/Offers/Content/" + path; }
};

// Only one answer is waited for; the rooms and tabs tapped later must be filled from what that
// fetch brought.
TEST_F(OffersTest, TheTabsRoomsAndRowsComeFromOneFetch) {
  server.on("GET", kOffers).reply(200, okAnswer(kAnswer));
  switches.panels.offersController->Display();
  ASSERT_TRUE(answered(1));
  EXPECT_FALSE(GeneralFX::instance()->isLoadingOpen());
  EXPECT_TRUE(tester->isActive(content("Bonus")));
  EXPECT_TRUE(tester->isActive(content("BonusTab/Selected")));
  EXPECT_FALSE(tester->exists(content("Bonus/RoomBoxBonus_Parent/Room1")));            // "2P" is left out
  EXPECT_TRUE(tester->isActive(content("Bonus/RoomBoxBonus_Parent/Room2/Selected")));  // "2p" is not
  // Row 1 is room 2's second step, 50 games for 1500. The amount is grouped as in the prize lines
  // but has no currency sign.
  EXPECT_EQ(tester->text(content("Bonus/BonusRow_Parent/Row1/GamesPlayed")), "50");
  EXPECT_EQ(tester->text(content("Bonus/BonusRow_Parent/Row1/Bonus")), "1,500.00");

  ASSERT_TRUE(tester->tap(content("Bonus/RoomBoxBonus_Parent/Room3")));
  // Gives the rows of the former room a frame to go, as destroyed objects leave at the end of the
  // frame.
  tester->frames(1);
  EXPECT_EQ(tester->text(content("Bonus/BonusRow_Parent/Row0/GamesPlayed")), "20");
  EXPECT_FALSE(tester->exists(content("Bonus/BonusRow_Parent/Row1")));  // rows past the steps go
  EXPECT_FALSE(tester->isActive(content("Bonus/RoomBoxBonus_Parent/Room2/Selected")));

  ASSERT_TRUE(tester->tap(content("PrizesTab")));
  EXPECT_FALSE(tester->isActive(content("Bonus")));
  EXPECT_EQ(tester->text(content("Prizes/PrizeRow_Parent/Row0/Title")), "Daily");
  // With no monthly games there is no plain monthly line, so the extra "a phone" follows directly
  // after "Daily".
  EXPECT_EQ(tester->text(content("Prizes/PrizeRow_Parent/Row1/Description")), "Lucky Winner will get a phone");

  ASSERT_TRUE(tester->tap(content("WinnersTab")));
  EXPECT_TRUE(tester->isActive(content("Winners")));
  EXPECT_EQ(tester->text(content("Winners/WinnerRow_Parent/Row0/Description")),
            "Asha won '₹500' in Weekly contest. (2026-12-01 to 2026-12-07)");

  ASSERT_TRUE(tester->tap(content("TCBtn")));
  EXPECT_EQ(switches.calls.back(), "LoadOffersTermsConditions");
}

TEST_F(OffersTest, WithoutBonusRoomsTheBonusPanelOpensEmptyAndAFailureSaysWhy) {
  server.on("GET", kOffers).reply(200, okAnswer(R"("BonusRooms":[],"PrizeRooms":[],"Winners":[])"));
  switches.panels.offersController->Display();
  ASSERT_TRUE(answered(1));
  EXPECT_TRUE(tester->isActive(content("Bonus")));
  // The parents exist but hold nothing: an empty answer must not leave sample rows or boxes
  // behind.
  EXPECT_EQ(tester->object(content("Bonus/RoomBoxBonus_Parent")).childCount(), 0u);
  EXPECT_EQ(tester->object(content("Bonus/BonusRow_Parent")).childCount(), 0u);

  server.on("GET", kOffers).reply(503);
  // Hiding and displaying again starts a new fetch, which now meets the 503.
  switches.panels.offersController->Hide();
  switches.panels.offersController->Display();
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), APIManager::kRequestError);
  EXPECT_TRUE(tester->isActive(content("Bonus")));  // the panels stay as they were
}

TEST_F(ServicesTest, ReferralCodeIsSharedAndCopied) {
  LocalPlayer::setReferralCode("ABCD2345");
  switches.panels.referController->Display();
  EXPECT_EQ(tester->text("Canvas/Refer/Content/CodeText"), "ABCD2345");
  ASSERT_TRUE(tester->tap("Canvas/Refer/Content/WhatsappBtn"));
  ASSERT_TRUE(tester->tap("Canvas/Refer/Content/ShareBtn"));
  ASSERT_EQ(headless.shareSheet.shares().size(), 2u);
  // Both buttons send the same text; they differ only in the target package, which is empty when
  // no particular app is asked for.
  const std::string text = "Sign up to Marigo and use my referral code to get exciting bonus.\nReferral Code: ABCD2345";
  EXPECT_EQ(headless.shareSheet.shares()[0].text, text);
  EXPECT_EQ(headless.shareSheet.shares()[0].targetPackage, "com.whatsapp");
  EXPECT_EQ(headless.shareSheet.shares()[1].targetPackage, "");
  headless.shareSheet.setFails(true);
  ASSERT_TRUE(tester->tap("Canvas/Refer/Content/ShareBtn"));  // a failure is only logged

  ASSERT_TRUE(tester->tap("Canvas/Refer/Content/CopyBtn"));
  tester->frames(1);
  EXPECT_EQ(headless.clipboard.text(), "ABCD2345");
  EXPECT_EQ(tester->text("Canvas/Toast/Text"), "Code Copied");
  // The toast removes itself; by now 1.5 seconds of virtual time have passed.
  tester->advance(1.5);
  EXPECT_FALSE(tester->exists("Canvas/Toast"));

  LocalPlayer::setReferralCode("");  // a guest
  // The share text is built on display, so the emptied code shows up only after the panel is
  // opened again. The label stays, with nothing after it.
  switches.panels.referController->Hide();
  switches.panels.referController->Display();
  EXPECT_EQ(switches.panels.referController->shareText,
            "Sign up to Marigo and use my referral code to get exciting bonus.\nReferral Code: ");
}

TEST_F(ServicesTest, SettingsSwitchesFlipTheStoredPreferenceAndOpenTheSitesPages) {
  switches.panels.settingsController->Display();
  const auto on = [this](const char* name) {
    return tester->isActive(std::string("Canvas/Settings/Content/") + name + "/On");
  };
  // Compared with the stored value, not with a fixed one, so the music check holds whichever way
  // the preference starts. The second tap puts it back.
  EXPECT_EQ(on("MusicToggle"), LocalPlayer::isMusicEnabled());
  const bool music = LocalPlayer::isMusicEnabled();
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/MusicToggle"));
  EXPECT_EQ(LocalPlayer::isMusicEnabled(), !music);
  EXPECT_EQ(on("MusicToggle"), !music);
  // "Off" must be the opposite of "On": exactly one of the two is visible.
  EXPECT_NE(tester->isActive("Canvas/Settings/Content/MusicToggle/Off"), !music);
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/MusicToggle"));
  EXPECT_EQ(LocalPlayer::isMusicEnabled(), music);

  // Unlike the music check, this one and the vibration check expect the preference to be on at the
  // start, as a single tap must turn it off.
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/SoundToggle"));
  EXPECT_FALSE(LocalPlayer::isSoundEnabled());
  // Counted after the tap, so a sound played by the tap itself is not mistaken for one played
  // while sound is off.
  const auto played = headless.audio.playedClips().size();
  GeneralFX::instance()->PlayButtonSound();
  EXPECT_EQ(headless.audio.playedClips().size(), played);  // the sound service honours it
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/VibrationToggle"));
  EXPECT_FALSE(LocalPlayer::isVibrateEnabled());
  EXPECT_FALSE(on("VibrationToggle"));
  const auto buzzes = headless.vibration.durations().size();
  GeneralFX::instance()->Vibrate(200);
  EXPECT_EQ(headless.vibration.durations().size(), buzzes);
  LocalPlayer::SaveData();  // as the next pause or quit does
  // Preferences are kept as words, so a switched-off one reads "False".
  EXPECT_EQ(headless.keyValueStore.getString("_isSoundEnabled"), "False");
  EXPECT_EQ(headless.keyValueStore.getString("_isVibrateEnabled"), "False");

  for (const char* button : {"SupportBtn", "PrivacyPolicyBtn", "TCBtn", "AboutUsBtn"}) {
    ASSERT_TRUE(tester->tap(std::string("Canvas/Settings/Content/") + button)) << button;
  }
  // The order is that of the taps. Two buttons open pages of their own, the other two open
  // sections of the site's front page.
  EXPECT_EQ(headless.urlOpener.opened(),
            (std::vector<std::string>{"https://example.test/#contact-us", "https://example.test/privacy-policy.html",
                                      "https://example.test/term-condition.html", "https://example.test/#About-us"}));
  // A device that opens no page says so instead of leaving the button seemingly dead.
  EXPECT_EQ(topDialog(), "<none>");
  // From here on the opener refuses; the check just above makes sure the dialog that follows comes
  // from this failure and not from an earlier tap.
  headless.urlOpener.setFails(true);
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/SupportBtn"));
  EXPECT_EQ(topDialog(), SettingsController::kPageNotOpened);
  tester->advance(1.0);  // the dialog's opening animation
  closeDialog();
  // The player's support queries are reached from here.
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/QueriesBtn"));
  EXPECT_EQ(switches.calls.back(), "LoadSupportList");
}

TEST_F(ServicesTest, LogoutEndsTheSessionOnTheBackEndThenLeavesForTheLogin) {
  switches.panels.settingsController->Display();
  server.on("POST", kLogout).reply(200, okAnswer());
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/LogoutBtn"));
  ASSERT_TRUE(answered(1));
  const tp::test::RecordedRequest logout = server.requestsTo("POST", kLogout).at(0);
  // The request must still carry the player's token, so it has to be built before the local
  // session is dropped.
  EXPECT_EQ(logout.header("Authorization"), "Bearer token-1");
  EXPECT_EQ(logout.body, "{}");
  EXPECT_EQ(activeScreen(), "LoginScene");
}

// A failing back end must not trap the player in the lobby: the answer is 500 and the login screen
// still opens.
TEST_F(ServicesTest, LogoutStillLeavesWhenTheBackEndCannotBeReached) {
  switches.panels.settingsController->Display();
  server.on("POST", kLogout).reply(500);
  ASSERT_TRUE(tester->tap("Canvas/Settings/Content/LogoutBtn"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(activeScreen(), "LoginScene");
}

TEST_F(ServicesTest, InformationPagesShowTheirTextAndTheBalance) {
  // Set before the pages are displayed, as they show the balance with two decimals: 99.5 becomes
  // 99.50.
  LocalPlayer::setBalance(99.5);
  // One controller type serves all four pages, so a loop can cover them. The wording is not
  // compared; a page only fails if its body is empty.
  for (InfoPageController* page :
       {switches.panels.aboutUsController, switches.panels.privacyPolicyController,
        switches.panels.termsConditionsController, switches.panels.offersTermsConditionsController}) {
    page->Display();
    EXPECT_EQ(page->Balance->text, "99.50");
    EXPECT_FALSE(page->Body->text.empty());
    page->Hide();
  }
}

}  // namespace
}  // namespace Velmora::test
