// The profile with its statistics, and the profile form with its checks (also as sign-up).

#include "tests/services/ServicesTestFixture.hpp"

#include "services/ProfileText.hpp"

namespace Velmora::test {
namespace {

constexpr const char* kStats = "/api/Client/Stats/GetStats";
constexpr const char* kUpdateDetails = "/api/Client/GameUsers/UpdateUserDetails";

// The expected text is what the form would show, and an empty one means the details pass. Each
// refused row breaks one rule only; which rule wins when two are broken shows in the sign-up test,
// where a long name is reported before a short address.
TEST(ProfileTextTest, TheFormsChecksInOrder) {
  const std::string address = "12 Station Road, Pune";  // 21 characters
  struct Case {
    std::string name, address, email;
    const char* refusal;
  };
  // The rows sit on both sides of each length limit: names of 10 and 11 characters, addresses of
  // 19 and 20. With precomposed letters, "Aśhá Rāo" is 8 characters but 11 bytes in UTF-8, so a
  // check that counted bytes would refuse it.
  const Case cases[] = {
      {"", address, "a@b.co", "Name cannot be empty."},
      {"Abcdefghij", address, "a@b.co", ""},  // 10 characters
      {"Abcdefghijk", address, "a@b.co", "Name cannot exceed 10 characters."},
      {"Aśhá Rāo", address, "a@b.co", ""},  // counted in characters, not bytes
      {"Asha", "1234567890123456789", "a@b.co", "Address should have at least 20 characters."},
      {"Asha", "12345678901234567890", "a@b.co", ""},
      {"Asha", address, "", "Email Id cannot be empty."},
      {"Asha", address, "a@localhost", "Invalid Email Id."},  // the domain needs a dot
      {"Asha", address, "a..b@x.com", "Invalid Email Id."},   // no empty atom
      {"Asha", address, "a@-x.com", "Invalid Email Id."},
      {"Asha", address, "ASHA.Rao+1@Mail.Example.IN", ""},  // letter case ignored
      {"Asha", address, "o'neil{x}~@x.co", ""},
  };
  for (const Case& c : cases) {
    // Puts the row's three inputs into a failure message, since all rows share the one expectation
    // below.
    SCOPED_TRACE(c.name + " / " + c.address + " / " + c.email);
    EXPECT_EQ(ProfileText::CheckDetails(c.name, c.address, c.email), c.refusal);
  }
  EXPECT_EQ(ProfileText::Trim("  Asha \t"), "Asha");
  // Plain numbers carry no grouping comma and no padding: 1234.5 keeps its one decimal and 50 gets
  // no point.
  EXPECT_EQ(ProfileText::PlainNumber(1234.5), "1234.5");
  EXPECT_EQ(ProfileText::PlainNumber(50), "50");
  EXPECT_EQ(ProfileText::States().size(), 36u);
}

// The base constructor runs first, so the user id is set and the screen asked for before these
// game lists are filled. The lists are global, so they are assigned rather than appended to, which
// drops whatever an earlier test left there.
class ProfileTest : public ServicesTest {
 protected:
  // Sets up one game (id 1) with one variation (id 31). The art is tied to the game by the shared
  // hiddenName; the variation gets none, so its icon has to be found through the game that holds
  // it.
  ProfileTest() {
    GameData art;
    art.hiddenName = "points";
    art.squareIcon = "points_square";
    GeneralFX::instance()->Games = {art};
    APIClasses::GetGameDetails_Game points;
    points.id = 1;
    points.hiddenName = "points";
    points.displayName = "Points Rummy";
    APIClasses::GetGameDetails_Variation pool;
    pool.id = 31;
    pool.displayName = "Pool 101";
    // Must come before the game is copied into LocalVariable::Games, or the list would hold a game
    // without its variation.
    points.variations.push_back(pool);
    LocalVariable::Games = {points};
  }
  // Call it before opening the form. The filled address and email are what make the player count
  // as signed up, which turns the form into "Edit Profile". Avatar 2 is stored so that picking 3
  // is a real change, and the values pass the form's checks as they stand.
  void signedUp() {
    LocalPlayer::setName("Asha");
    LocalPlayer::setAddress("12 Station Road, Pune");
    LocalPlayer::setEmailId("asha@example.in");
    LocalPlayer::setState("Maharashtra");
    LocalPlayer::setAvatarId(2);
  }
  // The index counts the rows shown, not the entries in the answer: gameId 1 is the second entry
  // below but lands in Row0.
  std::string statsRow(int index, const char* part) {
    return "Canvas/Profile/Content/GameStatsObj/GameStats_Parent/Row" + std::to_string(index) + "/" + part;
  }
};

TEST_F(ProfileTest, TheProfileFetchesDetailsAndStatisticsAndShowsOneRowPerKnownGame) {
  server.on("GET", kUserDetailsPath)
      .reply(200,
             okAnswer(R"("userId":"100001","userName":"Asha","mobile":"919876543210","avatarId":1,"balance":12.5)"));
  // The entry with gameId 0 supplies the overall counts, 12 played and 5 won. Id 1 matches the
  // game, 31 the variation and 99 nothing, so four entries give two rows.
  server.on("GET", kStats)
      .reply(200, okAnswer(R"("data":[{"gameId":0,"gamesPlayed":12,"gamesWon":5},)"
                           R"({"gameId":1,"gamesPlayed":8,"gamesWon":4,"totalEarnings":1234.5,"winPercent":50},)"
                           R"({"gameId":31,"gamesPlayed":4,"gamesWon":1,"totalEarnings":20,"winPercent":25},)"
                           R"({"gameId":99,"gamesPlayed":1,"gamesWon":0,"totalEarnings":0,"winPercent":0}])"));
  switches.LoadProfile();
  // One showing sends two requests, the user details and the statistics. The texts below come from
  // both answers, so the test stops here if they are not in.
  ASSERT_TRUE(answered(2));
  EXPECT_EQ(tester->text("Canvas/Profile/Content/Name"), "Asha");
  EXPECT_EQ(tester->text("Canvas/Profile/Content/Id"), "User Id: 100001");
  EXPECT_EQ(tester->text("Canvas/Profile/Content/Mobile"), "Phone: 919876543210");
  // The balance is padded to two decimals, 12.5 becoming "12.50", unlike the winnings in the rows,
  // which stay "1234.5".
  EXPECT_EQ(tester->text("Canvas/Profile/Content/Balance"), "12.50");
  EXPECT_EQ(tester->object("Canvas/Profile/Content/Profile").getComponent<tp::engine::Image>()->sprite, "avatar_1");
  // show() records LoadProfile before the panel is displayed, so finding RefreshTopBar last means
  // the panel asked for it after it was opened.
  EXPECT_EQ(switches.calls.back(), "RefreshTopBar");
  EXPECT_EQ(tester->text("Canvas/Profile/Content/GamesPlayed"), "12");
  EXPECT_EQ(tester->text("Canvas/Profile/Content/GamesWon"), "5");
  EXPECT_TRUE(tester->isActive("Canvas/Profile/Content/GameStatsObj"));
  EXPECT_EQ(tester->text(statsRow(0, "GameName")), "Points Rummy");
  EXPECT_EQ(tester->text(statsRow(0, "WinPercent")), "50%");
  EXPECT_EQ(tester->text(statsRow(0, "TotalWinnings")), "1234.5");
  EXPECT_EQ(tester->text(statsRow(1, "GameName")), "Pool 101");  // a variation, with its game's art
  EXPECT_EQ(tester->object(statsRow(1, "GameIcon")).getComponent<tp::engine::Image>()->sprite, "points_square");
  EXPECT_FALSE(tester->exists(statsRow(2, "GameName")));  // an unknown game is skipped

  // Only the totals entry comes back this time, so there is no game to list: the statistics block
  // must be hidden and Row0 of the first showing must be gone.
  server.on("GET", kStats).reply(200, okAnswer(R"("data":[{"gameId":0,"gamesPlayed":0,"gamesWon":0}])"));
  switches.LoadProfile();  // each showing starts the statistics afresh
  ASSERT_TRUE(answered(2));
  EXPECT_FALSE(tester->isActive("Canvas/Profile/Content/GameStatsObj"));
  EXPECT_FALSE(tester->exists(statsRow(0, "GameName")));
}

TEST_F(ProfileTest, AnExistingPlayersSaveSaysSoAndReturnsToTheProfile) {
  signedUp();
  switches.LoadEditProfile();
  EXPECT_EQ(tester->text("Canvas/EditProfile/Header/Title"), "Edit Profile");
  EXPECT_EQ(tester->text("Canvas/EditProfile/Content/StateDropdown/Label"), "Maharashtra");
  ASSERT_TRUE(tester->exists("Canvas/EditProfile/Content/Avatar_Parent/Avatar1"));
  EXPECT_FALSE(tester->exists("Canvas/EditProfile/Content/Avatar_Parent/Avatar0"));  // the first is not offered
  // The preview changes with the tap itself, before anything is saved.
  ASSERT_TRUE(tester->tap("Canvas/EditProfile/Content/Avatar_Parent/Avatar3"));
  EXPECT_EQ(tester->object("Canvas/EditProfile/Content/Profile").getComponent<tp::engine::Image>()->sprite, "avatar_3");

  // The spaces are trimmed before sending, so the body below carries "Asha R".
  setInput("Canvas/EditProfile/Content/NameInput", "  Asha R  ");
  server.on("PUT", kUpdateDetails).reply(200, okAnswer());
  ASSERT_TRUE(tester->tap("Canvas/EditProfile/Content/SaveBtn"));
  ASSERT_TRUE(answered(1));
  // The body is compared as exact text, so the order of the keys counts too. Name and avatar are
  // the edited values; address, state and email are the stored ones, sent along although nobody
  // touched them.
  EXPECT_EQ(server.requestsTo("PUT", kUpdateDetails).at(0).body,
            R"({"userId":"100001","userName":"Asha R","avatarId":3,"address":"12 Station Road, Pune",)"
            R"("state":"Maharashtra","emailId":"asha@example.in"})");
  EXPECT_EQ(topDialog(), "Profile saved successfully.");
  // Closing the dialog leads back to the profile, which starts both of its fetches again. The two
  // routes therefore have to be scripted before closeDialog().
  server.on("GET", kUserDetailsPath).never();
  server.on("GET", kStats).never();
  closeDialog();
  EXPECT_TRUE(switches.panels.profileController->isActive());
}

// However many avatars are offered, the choices sit between the preview and the name field,
// on the screen and apart, so none hides a field or another choice.
TEST_F(ProfileTest, AvatarChoicesStayBetweenThePreviewAndTheFields) {
  for (const int offered : {3, 15, 30}) {
    SCOPED_TRACE(offered);
    std::vector<std::string> avatars;
    // Makes one sprite more than is offered, because index 0 is never a choice: for 3 offered,
    // avatar_0 to avatar_3 give the choices Avatar1 to Avatar3.
    for (int i = 0; i <= offered; ++i) avatars.push_back("avatar_" + std::to_string(i));
    GeneralFX::instance()->Avatars = avatars;
    switches.LoadEditProfile();
    tester->frames(1);
    const std::string form = "Canvas/EditProfile/Content/";
    const tp::engine::Rect preview = tester->object(form + "Profile").transform().worldRect();
    const tp::engine::Rect name = tester->object(form + "NameInput").transform().worldRect();
    std::vector<tp::engine::Rect> choices;
    for (int i = 1; i <= offered; ++i) {
      choices.push_back(tester->object(form + "Avatar_Parent/Avatar" + std::to_string(i)).transform().worldRect());
    }
    EXPECT_FALSE(tester->exists(form + "Avatar_Parent/Avatar" + std::to_string(offered + 1)));
    for (std::size_t i = 0; i < choices.size(); ++i) {
      const tp::engine::Rect& c = choices[i];
      // The y axis points up and a rectangle's y is its lower edge. A choice must start at or
      // above the top of the name field and end at or below the bottom of the preview.
      EXPECT_GE(c.y, name.y + name.height) << "choice " << i + 1 << " reaches the name field";
      EXPECT_LE(c.y + c.height, preview.y) << "choice " << i + 1 << " reaches the preview";
      EXPECT_GE(c.x, 0.0f);
      EXPECT_LE(c.x + c.width, tester->world().screenSize().x);
      // Starting at i + 1 compares each pair once and never a choice with itself; 30 choices make
      // 435 pairs.
      for (std::size_t j = i + 1; j < choices.size(); ++j) {
        const tp::engine::Rect& d = choices[j];
        // Two rectangles are apart when one ends before the other begins on either axis. Touching
        // edges pass: a choice from x 0 with width 50 is apart from one starting at x 50.
        const bool apart =
            c.x + c.width <= d.x || d.x + d.width <= c.x || c.y + c.height <= d.y || d.y + d.height <= c.y;
        EXPECT_TRUE(apart) << "choices " << i + 1 << " and " << j + 1 << " overlap";
      }
    }
    switches.panels.editProfileController->Hide();
  }
}

TEST_F(ProfileTest, AsTheSignUpFormItStartsOnTheFirstStateAndSavingReopensTheLobby) {
  LocalPlayer::setName("Player100001");
  // Not one of the known states, so the dropdown falls back to the first in the list. Address and
  // email are not set here, which makes this a sign-up.
  LocalPlayer::setState("Atlantis");
  switches.LoadEditProfile();
  EXPECT_EQ(tester->text("Canvas/EditProfile/Header/Title"), "Sign Up");
  EXPECT_EQ(tester->text("Canvas/EditProfile/Content/StateDropdown/Label"), "Andaman and Nicobar Islands");
  EXPECT_EQ(tester->text("Canvas/EditProfile/Content/IdInput"), "100001");

  server.on("PUT", kUpdateDetails).reply(200, okAnswer());
  // Both fields are wrong at once, a name of 12 characters and an address of 5, and only the name
  // is reported. Correcting the name brings up the address refusal.
  setInput("Canvas/EditProfile/Content/NameInput", "Player100001");
  setInput("Canvas/EditProfile/Content/AddressInput", "short");
  ASSERT_TRUE(tester->tap("Canvas/EditProfile/Content/SaveBtn"));
  tester->frames(1);
  EXPECT_EQ(topDialog(), "Name cannot exceed 10 characters.");
  closeDialog();
  setInput("Canvas/EditProfile/Content/NameInput", "Asha");
  ASSERT_TRUE(tester->tap("Canvas/EditProfile/Content/SaveBtn"));
  tester->frames(1);
  EXPECT_EQ(topDialog(), "Address should have at least 20 characters.");
  closeDialog();
  // The refused attempts stopped in the form, with no request sent.
  EXPECT_EQ(server.on("PUT", kUpdateDetails).hits(), 0);

  setInput("Canvas/EditProfile/Content/AddressInput", "12 Station Road, Pune");
  setInput("Canvas/EditProfile/Content/EmailInput", "asha@example.in");
  ASSERT_TRUE(tester->tap("Canvas/EditProfile/Content/SaveBtn"));
  ASSERT_TRUE(answered(1));
  // A new player gets no success dialog. The save goes straight to ReloadLobby, which the test
  // navigation only records.
  EXPECT_EQ(switches.calls.back(), "ReloadLobby");
  EXPECT_EQ(topDialog(), "<none>");
}

TEST_F(ProfileTest, ARefusedSaveShowsTheBackEndsText) {
  signedUp();
  switches.LoadEditProfile();
  // The refusal arrives with HTTP status 200; it is the status field in the body that marks the
  // save as failed. The form stays open so the player can correct it.
  server.on("PUT", kUpdateDetails).reply(200, R"({"status":false,"isValidSession":true,"message":"Invalid avatar."})");
  ASSERT_TRUE(tester->tap("Canvas/EditProfile/Content/SaveBtn"));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(topDialog(), "Invalid avatar.");
  EXPECT_TRUE(switches.panels.editProfileController->isActive());
}

}  // namespace
}  // namespace Velmora::test
