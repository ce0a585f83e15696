// The client in a real window under Xvfb. The start-up screen: the window shows what the
// offscreen render shows, and a scripted click on Quit quits the program. The lobby: a signed-in
// player's lobby from the local game's back end matches the same lobby rendered offscreen, and
// scripted clicks on the points game's tile and its free room's play button join a table.
// Without Xvfb (or xwd, xdotool) the tests are skipped with a message naming the program.

#include "engine/render/ImageCompare.hpp"
#include "engine/render/PngFile.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "engine/services/system/CurlHttpClient.hpp"
#include "engine/services/system/SqliteKeyValueStore.hpp"
#include "tests/client/LocalGame.hpp"
#include "tests/lobby/LobbyTestFixture.hpp"
#include "tests/snapshots/Snapshot.hpp"
#include "tests/snapshots/XvfbDisplay.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/support/TempFolder.hpp"

#include "art/GameArt.hpp"
#include "engine/render/FontLibrary.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

#include <unistd.h>

namespace Velmora::test {
namespace {

using Corvane::test::ChildProcess;
namespace fs = std::filesystem;

constexpr const char* kTitle = "Tavrel Paplu";
constexpr float kWindowScale = 0.5f;  // the default 540 x 960 window shows the 1080 x 1920 layout

class WindowTest : public LobbyTest {
 protected:
  void SetUp() override {
    const std::string missing = display.missingProgram();
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed: the window tests need it";
    ASSERT_TRUE(display.start()) << "no display number was free for Xvfb";
  }

  // Polls the window until it matches `expected`; on a mismatch the window's picture is kept.
  ::testing::AssertionResult windowMatches(const tp::engine::PixelSurface& expected, const std::string& what) {
    tp::engine::PixelSurface shown;
    tp::engine::ImageDifference difference;
    const bool matched = tp::test::XvfbDisplay::waitFor(
        [&] {
          shown = display.dumpWindow(kTitle);
          difference = tp::engine::compareImages(shown, expected, tp::test::kSnapshotChannelTolerance);
          return difference.matches(tp::test::kSnapshotPixelShare);
        },
        20.0);
    if (matched) {
      std::set<tp::engine::Pixel> colours(shown.pixels().begin(), shown.pixels().end());
      if (colours.size() < 50) return ::testing::AssertionFailure() << what << ": the window is blank";
      return ::testing::AssertionSuccess();
    }
    const std::string kept =
        (fs::temp_directory_path() / ("tp-window-" + what + "-" + std::to_string(getpid()))).string();
    if (!shown.empty()) tp::engine::writePng(shown, kept + ".png");
    tp::engine::writePng(expected, kept + "-expected.png");
    return ::testing::AssertionFailure() << what << ": the window (" << shown.width() << " x " << shown.height()
                                         << ") differs from the offscreen render in " << difference.differingPixels
                                         << " pixels; both are kept in " << kept << "{,-expected}.png"
                                         << (shown.empty() ? "; xwd said: " + display.lastDumpError() : "");
  }
  // Clicks the centre of an object of the offscreen replica, in the window.
  void clickAt(const std::string& path) {
    const tp::engine::Vec2 at = tester->centreOf(path);
    display.click(kTitle, static_cast<int>(at.x * kWindowScale),
                  static_cast<int>(tester->world().screenSize().y * kWindowScale - at.y * kWindowScale));
  }
  // Frames until no request of the replica is in flight, then a second of animations, then
  // again until the answers that started are in.
  bool settle() {
    auto answered = [&] {
      return tp::test::framesUntil([&] { return headless.http.activeCount() == 0; }, *tester, headless.http);
    };
    if (!answered()) return false;
    tester->advance(1.0);
    return answered();
  }
  const tp::engine::PixelSurface& renderReplica() {
    renderer.render(tester->world());
    return renderer.surface();
  }

  tp::test::TempFolder folder;
  tp::test::XvfbDisplay display{folder.path()};
  tp::engine::FontLibrary fonts;
  tp::art::GameArt art{fonts};
  tp::engine::SoftwareRenderer renderer{fonts, &art, 540, 960};
};

TEST_F(WindowTest, StartupScreenShowsAsOffscreenAndAClickOnQuitEndsTheProgram) {
  server.on("GET", kLatestVersionPath).reply(503, "");
  ChildProcess client(TP_CLIENT_PATH,
                      {"--window", "true", "--software-renderer", "true", "--backend-address", server.url(),
                       "--data-folder", (folder.path() / "data").string(), "--version", "1.9"},
                      (folder.path() / "client.log").string());
  ASSERT_TRUE(windowMatches(tp::engine::readPng(tp::test::snapshotPath("startup_check_failed")), "startup"))
      << client.log();

  // The same screen here, for where its Quit button is.
  start();
  ASSERT_TRUE(awaitAnswers(1));
  tester->advance(1.0);
  ASSERT_EQ(dialogs().size(), 2u);
  clickAt(dialogs().back()->find("Box/NoBtn")->path());
  EXPECT_EQ(client.wait(), 0) << client.log();
  EXPECT_NE(client.log().find("tp-client :: quitting"), std::string::npos) << client.log();
}

// A guest of the local game's back end, with the profile the lobby asks for before it opens.
struct SignedInGuest {
  std::string userId;
  std::string token;
};

std::string call(tp::engine::CurlHttpClient& http, tp::engine::HttpRequest request) {
  auto transfer = http.send(std::move(request));
  tp::test::pollUntil([&] { return transfer->isDone(); },
                      [&] {
                        http.poll();
                        http.waitForActivity(0.01);
                      });
  return transfer->text();
}

SignedInGuest signUpGuest(const std::string& backend) {
  tp::engine::CurlHttpClient http([] { return 0.0; });
  tp::engine::HttpRequest guest;
  guest.method = "POST";
  guest.url = backend + "/api/Client/Login/GenerateGuestUser";
  guest.headers = {{"Content-Type", "application/json"}};
  guest.body = "{}";
  const auto answer = boost::json::parse(call(http, guest)).as_object();
  SignedInGuest signedIn{std::string(answer.at("userId").as_string()), std::string(answer.at("token").as_string())};
  tp::engine::HttpRequest profile;
  profile.method = "PUT";
  profile.url = backend + "/api/Client/GameUsers/UpdateUserDetails";
  profile.headers = {
      {"Content-Type", "application/json"}, {"Authorization", "Bearer " + signedIn.token}, {"userId", signedIn.userId}};
  profile.body = boost::json::serialize(boost::json::object{{"userId", signedIn.userId},
                                                            {"userName", "Meera"},
                                                            {"avatarId", 2},
                                                            {"address", "12 Park Road, Panaji, Goa"},
                                                            {"state", "Goa"},
                                                            {"emailId", "meera@example.com"}});
  const auto saved = boost::json::parse(call(http, profile)).as_object();
  if (!saved.at("status").as_bool()) signedIn.token.clear();  // refused: the test stops at once
  return signedIn;
}

TEST_F(WindowTest, LobbyShowsAsOffscreenAndClicksOnAFreeRoomJoinATable) {
  LocalGame game(folder.path());
  ASSERT_TRUE(game.ok()) << game.logs();
  const SignedInGuest guest = signUpGuest(game.backendUrl());
  ASSERT_FALSE(guest.token.empty());
  auto signIn = [&](tp::engine::KeyValueStore& store) {
    store.setString("_isLoggedIn", "True");
    store.setString("_userId", guest.userId);
    store.setString("_authToken", guest.token);
    store.flush();
  };
  {
    fs::create_directories(folder.path() / "client");
    auto store = tp::engine::SqliteKeyValueStore::openOrReplace((folder.path() / "client" / "prefs.db").string());
    signIn(*store);
  }
  ChildProcess client(
      TP_CLIENT_PATH,
      {"--window", "true", "--software-renderer", "true", "--backend-address", game.backendUrl(), "--data-folder",
       (folder.path() / "client").string(), "--version", "1.0.0", "--use-local-ip", "true", "--master-server-ip",
       "127.0.0.1", "--master-server-port", std::to_string(game.masterPort), "--use-local-bundle", "true"},
      (folder.path() / "client.log").string());

  // The same lobby here, offscreen, from the same back end (with no master server of its own,
  // so the window's player stays the only one connected).
  signIn(headless.keyValueStore);
  tester->world().application().setVersion("1.0.0");  // the back end's latest: no update offered
  config.backendAddress = game.backendUrl();
  config.useLocalIP = true;
  config.masterServerPort = 1;
  config.useLocalBundle = true;
  for (int avatar = 0; avatar < 16; ++avatar) config.avatars.push_back("avatar_" + std::to_string(avatar));
  for (const char* name : {"rummy_points", "rummy_pool", "rummy_deals"}) {  // as tp-client carries them
    GameData data;
    data.hiddenName = name;
    data.squareIcon = std::string(name) + "_square";
    data.roundIcon = std::string(name) + "_round";
    config.games.push_back(data);
  }
  LobbyScreens::Register(tester->world(), headless.services(), lobbyConfig);
  start();
  const std::string home = "Canvas/Panels/Home";
  ASSERT_TRUE(tp::test::framesUntil([&] { return activeScreen() == "MainScene" && tester->isActive(home); }, *tester,
                                    headless.http, 15.0));
  // The home panel shows before its messages have come: the replica is drawn once every
  // answer is in (the inbox badge) and the panel has settled.
  ASSERT_TRUE(settle());
  ASSERT_TRUE(windowMatches(renderReplica(), "lobby")) << client.log();

  const std::string tile = home + "/Content/Rows/CategoryRow_Parent/Category_1/GameBox_Parent/Game_rummy_points";
  clickAt(tile);
  ASSERT_TRUE(tester->tap(tile));
  ASSERT_TRUE(settle());
  ASSERT_TRUE(tester->isActive("Canvas/Panels/Rooms"));
  ASSERT_TRUE(windowMatches(renderReplica(), "rooms")) << client.log();

  // The first room is the free one.
  clickAt("Canvas/Panels/Rooms/Content/ContentRect/DataRect/Row_Parent/Room_0/DataParent/PlayBtn");
  EXPECT_TRUE(tp::test::XvfbDisplay::waitFor(
      [&] { return client.log().find("Screen :: BridgeScene") != std::string::npos; }, 15.0))
      << client.log();
  // The table is laid out landscape: the window turns for it, as a phone's screen does, and
  // stays on the screen (a dump holds only the part of a window that is on the screen).
  EXPECT_TRUE(tp::test::XvfbDisplay::waitFor(
      [&] {
        const tp::engine::PixelSurface shown = display.dumpWindow(kTitle);
        return shown.width() == 960 && shown.height() == 540;
      },
      15.0))
      << client.log();
  EXPECT_EQ(client.stop(), 0) << client.log();
  EXPECT_TRUE(game.stop()) << game.logs();
}

}  // namespace
}  // namespace Velmora::test
