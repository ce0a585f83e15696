// The start-up sequence against a scripted back end, on the virtual clock: which screen opens
// when, the failed check with Retry and Quit, the update prompt of web builds, the version
// label, and the forced logout with its message.

#include "tests/app/AppTestFixture.hpp"

namespace Velmora::test {
namespace {

// The answer is scripted before start(), because starting sends the check. Then 0.9 s and 1.1 s
// after the answer straddle the one-second wait before the login screen.
TEST_F(AppTest, FreshInstallOpensLoginOneSecondAfterTheVersionCheck) {
  server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.9"));
  start();
  ASSERT_TRUE(awaitAnswers(1));
  EXPECT_EQ(activeScreen(), StartupScreen::kName);
  tester->advance(0.9);
  EXPECT_EQ(activeScreen(), StartupScreen::kName);
  tester->advance(0.2);
  EXPECT_EQ(activeScreen(), "LoginScene");
  // The key-value store is empty here, so the name falls back to the default.
  EXPECT_EQ(LocalPlayer::name(), "Guest");
  EXPECT_EQ(LocalVariable::latestVersionUrl, "http://127.0.0.1/app.apk");
  EXPECT_FLOAT_EQ(LocalVariable::waitTime, 8.0f);
  // The master-server address came with the answer.
  EXPECT_EQ(GeneralManager::instance()->ip, "127.0.0.2");
  EXPECT_EQ(GeneralManager::instance()->port, 32000);
  // The controller and its services survive the screen change.
  EXPECT_NE(tester->world().find("GeneralManager"), nullptr);
}

TEST_F(AppTest, LoggedInProfileOpensTheMainScreen) {
  // The profile is planted before start(), which loads it; values set afterwards would come too
  // late to choose the screen. The logged-in mark is stored as text.
  headless.keyValueStore.setString("_isLoggedIn", "True");
  headless.keyValueStore.setString("_name", "Asha");
  headless.keyValueStore.flush();
  server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.9"));
  start();
  ASSERT_TRUE(awaitAnswers(1));
  tester->advance(1.1);
  EXPECT_EQ(activeScreen(), "MainScene");
  EXPECT_EQ(LocalPlayer::name(), "Asha");
}

TEST_F(AppTest, LocalMasterServerAddressIsKept) {
  config.useLocalIP = true;
  server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.9"));
  start();
  ASSERT_TRUE(awaitAnswers(1));
  EXPECT_EQ(GeneralManager::instance()->ip, "127.0.0.1");
  EXPECT_EQ(GeneralManager::instance()->port, 31000);
  EXPECT_EQ(LocalVariable::latestVersionUrl, "http://127.0.0.1/app.apk");
}

TEST_F(AppTest, FailedCheckShowsTheErrorThenRetryAndQuit) {
  server.on("GET", kLatestVersionPath).reply(503, "");
  start();
  ASSERT_TRUE(awaitAnswers(1));
  tester->advance(0.5);
  const std::string error = "Couldn't complete request. Please check your internet connection or try again later.";
  auto open = dialogs();
  // A failed check opens two dialogs, listed oldest first: a plain notice with OK, then on top of
  // it the choice between Retry and Quit.
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(textOf(*open[0], "Box/Message"), error);
  EXPECT_TRUE(shown(*open[0], "Box/OkBtn"));
  EXPECT_FALSE(shown(*open[0], "Box/YesBtn"));
  EXPECT_EQ(textOf(*open[1], "Box/Message"), error);
  EXPECT_EQ(textOf(*open[1], "Box/YesBtn/Text"), "Retry");
  EXPECT_EQ(textOf(*open[1], "Box/NoBtn/Text"), "Quit");
  EXPECT_FALSE(shown(*open[1], "Box/OkBtn"));

  // Retry repeats the check; this time the back end answers and the flow goes on.
  server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.9"));
  // The new answer has to be scripted before this tap, since the tap sends the next check.
  tapIn(*open[1], "Box/YesBtn");
  // The count covers all answers so far, the failed one included, so the retry's answer is the
  // second.
  ASSERT_TRUE(awaitAnswers(2));
  tester->advance(1.1);
  EXPECT_EQ(activeScreen(), "LoginScene");
  EXPECT_FALSE(tester->world().application().quitRequested());
}

// Closing the dialog without tapping a button must act like its Quit button; otherwise the player
// would be left on a start-up screen that has nothing more to do.
TEST_F(AppTest, BackKeyOnTheFailedCheckQuits) {
  server.on("GET", kLatestVersionPath).reply(500, "");
  start();
  ASSERT_TRUE(awaitAnswers(1));
  tester->advance(0.5);
  GeneralFX::instance()->CloseDialog(nullptr);  // the newest dialog: its no-action is Quit
  EXPECT_TRUE(tester->world().application().quitRequested());
}

TEST_F(AppTest, WebBuildWithAnOlderVersionShowsTheUpdatePrompt) {
  // Versions are compared part by part as numbers: 1.10 is newer than this build's 1.9 because 10
  // is more than 9. Compared as text or as a decimal, it would count as older and no prompt would
  // appear.
  server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.10"));
  start();
  ASSERT_TRUE(awaitAnswers(1));
  // Two seconds is twice the usual wait before the next screen, so still being on the start-up
  // screen shows that the prompt holds the flow.
  tester->advance(2.0);
  EXPECT_EQ(activeScreen(), StartupScreen::kName);
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(textOf(*open[0], "Box/Message"), GeneralManager::kUpdateMessage);
  tapIn(*open[0], "Box/YesBtn");
  tester->frames(2);
  EXPECT_EQ(activeScreen(), "UpdateScene");
}

TEST_F(AppTest, UpdatePromptNoQuits) {
  server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("2.0"));
  start();
  ASSERT_TRUE(awaitAnswers(1));
  tester->advance(0.5);
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);
  // Declining ends the application; an outdated web build has no way past the prompt.
  tapIn(*open[0], "Box/NoBtn");
  EXPECT_TRUE(tester->world().application().quitRequested());
}

TEST_F(AppTest, StoreBuildIsNeverBlockedByTheVersion) {
  config.isPlayStoreBuild = true;
  server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("2.0"));
  start();
  ASSERT_TRUE(awaitAnswers(1));
  tester->advance(1.1);
  EXPECT_EQ(activeScreen(), "LoginScene");
  // The comparison is still made and its result kept; a store build just does not act on it.
  EXPECT_FALSE(LocalVariable::isLatestVersion);
}

// The parameter says whether the build is a store build.
class VersionLabelTest : public AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VersionLabelTest, NamesTheBuild) {
  // The label is read with the check unanswered, so it must come from the build's own version and
  // not from the back end.
  server.on("GET", kLatestVersionPath).never();
  config.isPlayStoreBuild = GetParam();
  start();
  EXPECT_EQ(tester->text("Canvas/VersionText"), GetParam() ? "P - 1.9" : "W - 1.9");
}

// Bool() supplies false and true, which gives the W label and the P label in turn.
INSTANTIATE_TEST_SUITE_P(StoreAndWeb, VersionLabelTest, ::testing::Bool());

TEST_F(AppTest, InvalidSessionOnTheCheckLogsOutWithTheMessage) {
  server.on("GET", kLatestVersionPath).reply(200, R"({"status":true,"isValidSession":false})");
  start();
  ASSERT_TRUE(awaitAnswers(1));
  // The login screen opens without the usual one-second wait, and the message follows shortly
  // after, once that screen is up.
  EXPECT_EQ(activeScreen(), "LoginScene");
  EXPECT_TRUE(dialogs().empty());
  tester->advance(0.3);
  auto open = dialogs();
  ASSERT_EQ(open.size(), 1u);  // on the login screen, shown by the persistent controller
  EXPECT_EQ(textOf(*open[0], "Box/Message"), GeneralManager::kInvalidSessionMessage);
  // The check never goes on: no second screen change follows.
  tester->advance(3.0);
  EXPECT_EQ(activeScreen(), "LoginScene");
}

TEST_F(AppTest, PauseAndQuitSaveTheProfileButNotBeforeItLoads) {
  server.on("GET", kLatestVersionPath).never();
  headless.keyValueStore.setString("_name", "Stored");
  headless.keyValueStore.flush();
  // The steps of starting are done by hand here, so the test can act while the store is attached
  // but the profile is not yet loaded. A save at that moment would overwrite the stored name with
  // defaults.
  StartupScreen::Register(tester->world(), headless.services(), config);
  LocalPlayer::setStore(&headless.keyValueStore);
  LocalPlayer::SaveData();  // not loaded yet: nothing is written
  EXPECT_EQ(headless.keyValueStore.getString("_name"), "Stored");

  tester->loadScreen(StartupScreen::kName);
  tester->frames(1);
  LocalPlayer::setName("Asha");
  LocalPlayer::setAuthToken("tok-1");
  EXPECT_EQ(headless.keyValueStore.getString("_name"), "Stored");  // a setter alone does not write
  tester->world().application().notifyPause(true);
  EXPECT_EQ(std::get<std::string>(headless.keyValueStore.stored().at("_name")), "Asha");
  // A second name tells the save made on quitting from the one made on pausing.
  LocalPlayer::setName("Asha K");
  tester->world().application().quit();
  EXPECT_EQ(std::get<std::string>(headless.keyValueStore.stored().at("_name")), "Asha K");
}

}  // namespace
}  // namespace Velmora::test
