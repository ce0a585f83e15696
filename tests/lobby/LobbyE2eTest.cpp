// The lobby through real programs: tp-backend on a temporary database, tp-master-server and
// tp-game-server on loopback, and a headless client in this process. A person signs in with
// the password read from the back end's outbox (or as a guest), sees the seeded catalogue,
// opens the points room list, presses play, is seated at a table and dealt a hand; wrong, expired and
// revoked credentials each end in their message; the update package is checked before the
// installer sees it.

#include "tests/backend/BackendProcess.hpp"
#include "tests/e2e/ChildProcess.hpp"
#include "tests/e2e/LinkedServers.hpp"
#include "tests/lobby/LobbyTestFixture.hpp"

#include "lobby/UpdateController.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/table/GameScene.hpp"
#include "net/client/Client.hpp"
#include "net/shared/ThreadManager.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace Velmora::test {
namespace {

namespace fs = std::filesystem;
using Corvane::test::ChildProcess;

constexpr const char* kLinkSecret = "lobby-e2e-link-secret-0123456789";
constexpr const char* kMobile = "9876501234";
constexpr const char* kPackageFile = "tavrel-paplu-0.1.0.apk";

class LobbyE2eTest : public LobbyTest {
 protected:
  LobbyE2eTest() {
    dir = fs::temp_directory_path() / ("tp-lobby-e2e-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    tester->world().application().setVersion("0.1.0");
    tester->world().application().setPersistentDataPath((dir / "client").string());
    for (const char* game : {"rummy_points", "rummy_pool", "rummy_deals"}) {
      GameData art;
      art.hiddenName = game;
      art.squareIcon = "icon";
      art.roundIcon = "icon";
      config.games.push_back(art);
    }
  }
  ~LobbyE2eTest() override {
    backend.reset();
    if (master) {
      EXPECT_EQ(master->stop(), 0) << master->log();
    }
    if (game) {
      EXPECT_EQ(game->stop(), 0) << game->log();
    }
    fs::remove_all(dir);
  }

  void startServers() {
    auto servers = Corvane::test::startLinkedServers(TP_GAME_SERVER, TP_MASTER_SERVER, dir, kLinkSecret,
                                                     {"--prepare-seconds", "0.2", "--deal-animation-seconds", "0.2"});
    game = std::move(servers.game);
    master = std::move(servers.master);
    ASSERT_GT(servers.gamePort, 0) << game->log();
    masterPort = servers.masterPort;
    ASSERT_GT(masterPort, 0) << master->log();
  }

  void startBackend(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--room-wait-time", "1"};
    if (masterPort > 0) {
      arguments.insert(arguments.end(),
                       {"--master-server-ip", "127.0.0.1", "--master-server-port", std::to_string(masterPort)});
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    backend = std::make_unique<tp::backend::test::BackendProcess>(dir / "backend", arguments);
    config.backendAddress = "http://127.0.0.1:" + std::to_string(backend->port());
  }

  // The client from its first screen on, with real time passing: the servers' clocks are real.
  void startClient() {
    LobbyScreens::Register(tester->world(), headless.services(), lobbyConfig);
    Rummy::GameScene::Register(tester->world(), headless.services());
    start();
  }

  // Frames in step with the real clock until `done` holds (bounded).
  bool pumpUntil(const std::function<bool()>& done, double seconds = 15.0) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    auto last = clock::now();
    while (!done()) {
      if (clock::now() >= deadline) return false;
      headless.http.waitForActivity(0.004);
      (void)Corvane::ThreadManager::WaitForWork(std::chrono::milliseconds(1));
      const double elapsed = std::chrono::duration<double>(clock::now() - last).count();
      if (elapsed < 1.0 / 60.0) continue;
      last = clock::now();
      tester->advance(elapsed);
    }
    tester->frames(1);
    return true;
  }
  bool reach(const char* screen, double seconds = 15.0) {
    return pumpUntil([&] { return activeScreen() == screen; }, seconds);
  }
  bool dialogSays(const std::string& message, double seconds = 10.0) {
    return pumpUntil([&] { return topDialog() == message; }, seconds);
  }

  // Number entry, the password request, and the code as the outbox has it.
  std::string requestPassword() {
    setInput("Canvas/LoginPanel/PhoneInput", kMobile);
    EXPECT_TRUE(tester->tap("Canvas/LoginPanel/GetOtpBtn"));
    EXPECT_TRUE(pumpUntil([&] { return tester->isActive("Canvas/VerifyPanel"); })) << backend->log();
    return backend->lastCode(std::string("91") + kMobile);
  }
  void verify(const std::string& code) {
    setInput("Canvas/VerifyPanel/OtpInput", code);
    ASSERT_TRUE(tester->tap("Canvas/VerifyPanel/VerifyBtn"));
  }

  // A new player lands on profile editing (another folder's form): the details are saved
  // through the same endpoint the form uses, and the lobby is opened again.
  void completeProfile() {
    ASSERT_TRUE(pumpUntil([] { return GeneralManager::instance()->corvaneFlag(); })) << backend->log();
    EXPECT_FALSE(tester->isActive("Canvas/Panels/Home"));
    const std::string id = APIStatus::CreateStatus("Update User Details");
    APIManager::instance()->UpdateUserDetails("Asha", "12 Park Road, Panaji, North Goa", "Goa", "asha@example.com", 1,
                                              id);
    ASSERT_TRUE(pumpUntil([&] { return APIStatus::GetStatus(id) != Status::Waiting; })) << backend->log();
    ASSERT_EQ(APIStatus::GetStatus(id), Status::Success) << APIStatus::GetError(id);
    APIStatus::RemoveStatus(id);
    MainSceneUiHandler::instance()->OnClickRefreshBtn();
  }

  // From the lobby's home to a seat: the points tile, its first (free) room, play.
  void playFreePointsRoom(const std::string& name) {
    const std::string tile =
        "Canvas/Panels/Home/Content/Rows/CategoryRow_Parent/Category_1/GameBox_Parent/Game_rummy_points";
    ASSERT_TRUE(pumpUntil([&] { return tester->exists(tile) && tester->isActive("Canvas/Panels/Home"); }))
        << backend->log();
    EXPECT_EQ(tester->text(tile + "/Name"), "Points Rummy");
    EXPECT_EQ(tester->text("Canvas/TopBar/PlayerName"), name);
    EXPECT_EQ(tester->text("Canvas/TopBar/PlayerId"), LocalPlayer::userId());
    EXPECT_TRUE(
        tester->exists("Canvas/Panels/Home/Content/Rows/CategoryRow_Parent/Category_1/GameBox_Parent/Game_rummy_pool"));
    ASSERT_TRUE(pumpUntil([] { return Corvane::Client::isMasterConnected(); })) << master->log();
    ASSERT_TRUE(tester->tap(tile));
    const std::string play = "Canvas/Panels/Rooms/Content/ContentRect/DataRect/Row_Parent/Room_0/DataParent/PlayBtn";
    ASSERT_TRUE(pumpUntil([&] { return tester->exists(play) && tester->isActive("Canvas/Panels/Rooms"); }));
    EXPECT_EQ(
        tester->text("Canvas/Panels/Rooms/Content/ContentRect/DataRect/Row_Parent/Room_0/DataParent/Cell_entry_fee"),
        "0");
    ASSERT_TRUE(tester->tap(play));
    EXPECT_TRUE(LocalVariable::isFindingRoom);
    ASSERT_TRUE(reach("BridgeScene", 10.0)) << master->log() << game->log();
    EXPECT_EQ(LocalVariable::RoomParameters.at("room_id"), "1101");
    EXPECT_EQ(LocalVariable::RoomParameters.at("wait_time"), "1");
    ASSERT_TRUE(reach("GameScene", 5.0));
    EXPECT_TRUE(Corvane::Client::isGameServerConnected());
    // Computer players fill the table after the room's wait; the deal reaches this hand.
    EXPECT_TRUE(pumpUntil([&] { return cardsInHand() == 13; }, 20.0)) << cardsInHand() << "\n" << game->log();
  }

  // Cards of the local hand on the table screen.
  std::size_t cardsInHand() const {
    for (std::size_t i = 0; i < tester->world().rootCount(); ++i) {
      auto* table = tester->world().root(i).getComponentInChildren<Rummy::MultiplayeScenetable>(true);
      if (table != nullptr && table->LocalPlayerCards) {
        return table->LocalPlayerCards->getComponentsInChildren<Rummy::CardManager>(true).size();
      }
    }
    return 0;
  }

  fs::path dir;
  std::unique_ptr<ChildProcess> game;
  std::unique_ptr<ChildProcess> master;
  std::unique_ptr<tp::backend::test::BackendProcess> backend;
  int masterPort = 0;
};

TEST_F(LobbyE2eTest, PersonSignsInWithTheOutboxPasswordAndIsSeatedAtATable) {
  startServers();
  startBackend();
  startClient();
  ASSERT_TRUE(reach("LoginScene")) << backend->log();
  const std::string code = requestPassword();
  ASSERT_EQ(code.size(), 6u) << backend->log();
  verify(code);
  ASSERT_TRUE(reach("MainScene")) << backend->log();
  EXPECT_TRUE(LocalPlayer::isLoggedIn());
  completeProfile();
  playFreePointsRoom("Asha");
}

TEST_F(LobbyE2eTest, GuestIsSeatedTheSameWay) {
  startServers();
  startBackend();
  startClient();
  ASSERT_TRUE(reach("LoginScene")) << backend->log();
  ASSERT_TRUE(tester->tap("Canvas/LoginPanel/GuestBtn"));
  ASSERT_TRUE(reach("MainScene")) << backend->log();
  completeProfile();
  playFreePointsRoom("Asha");
}

TEST_F(LobbyE2eTest, WrongPasswordEndsInTheBackEndsMessage) {
  startBackend();
  startClient();
  ASSERT_TRUE(reach("LoginScene")) << backend->log();
  const std::string code = requestPassword();
  ASSERT_EQ(code.size(), 6u);
  verify(code == "000000" ? "111111" : "000000");
  EXPECT_TRUE(dialogSays("Invalid OTP. 4 attempts left.")) << topDialog();
  EXPECT_EQ(activeScreen(), "LoginScene");
  EXPECT_TRUE(tester->isActive("Canvas/VerifyPanel"));
}

TEST_F(LobbyE2eTest, ExpiredPasswordEndsInTheBackEndsMessage) {
  startBackend({"--otp-ttl-seconds", "1"});
  startClient();
  ASSERT_TRUE(reach("LoginScene")) << backend->log();
  const std::string code = requestPassword();
  ASSERT_EQ(code.size(), 6u);
  // The code outlives its second on the back end's clock, which is the real one.
  const auto sent = std::chrono::steady_clock::now();
  pumpUntil([&] { return std::chrono::steady_clock::now() - sent > std::chrono::milliseconds(2100); }, 5.0);
  verify(code);
  EXPECT_TRUE(dialogSays("OTP expired. Please request a new OTP.")) << topDialog();
  EXPECT_EQ(activeScreen(), "LoginScene");
}

TEST_F(LobbyE2eTest, RevokedTokenLogsOutWithTheInvalidSessionMessage) {
  startBackend();
  startClient();
  ASSERT_TRUE(reach("LoginScene")) << backend->log();
  ASSERT_TRUE(tester->tap("Canvas/LoginPanel/GuestBtn"));
  ASSERT_TRUE(reach("MainScene")) << backend->log();
  ASSERT_TRUE(pumpUntil([] { return GeneralManager::instance()->corvaneFlag(); }));

  // The session ends on the back end (signed out elsewhere); the next lobby fetch finds out.
  tp::engine::HttpRequest logout;
  logout.method = "POST";
  logout.url = config.backendAddress + "/api/Client/Login/Logout";
  logout.headers = {{"Authorization", "Bearer " + LocalPlayer::authToken()},
                    {"userId", LocalPlayer::userId()},
                    {"Content-Type", "application/json"}};
  logout.body = "{}";
  auto revoked = headless.http.send(std::move(logout));
  ASSERT_TRUE(pumpUntil([&] { return revoked->isDone(); }));
  ASSERT_EQ(revoked->responseCode(), 200) << revoked->text();

  MainSceneUiHandler::instance()->OnClickRefreshBtn();
  ASSERT_TRUE(reach("LoginScene")) << backend->log();
  EXPECT_TRUE(dialogSays("Invalid Session Detected.\nPlease login again.")) << topDialog();
  EXPECT_FALSE(LocalPlayer::isLoggedIn());
}

// The back end serves the package named by its version row from its downloads folder, and
// announces the length and SHA-256 of the file it found at start-up.
class UpdateE2eTest : public LobbyE2eTest {
 protected:
  void serve(const std::string& bytes) {
    const fs::path downloads = dir / "backend" / "data" / "downloads";
    fs::create_directories(downloads);
    std::ofstream(downloads / kPackageFile, std::ios::binary) << bytes;
  }
  // Opens the update screen as the web build's update prompt does, and lets it finish.
  void runUpdate() {
    headless.keyValueStore.setString("_isLoggedIn", "False");
    tester->world().application().setVersion("0.0.9");  // older than the back end's 0.1.0
    startClient();
    ASSERT_TRUE(pumpUntil([&] { return topDialog().starts_with("Update Available!!!"); })) << backend->log();
    auto open = dialogs();
    tapIn(*open.back(), "Box/YesBtn");
    ASSERT_TRUE(reach("UpdateScene"));
    ASSERT_TRUE(pumpUntil([&] {
      const std::string shown = tester->text("Canvas/ProgressText");
      return shown == "Installing Application" || shown == UpdateController::kFailedMessage;
    }));
    pumpUntil([] { return false; }, 2.2);  // the installer is asked two seconds later
  }
  [[nodiscard]] fs::path saved() const { return dir / "client" / "data" / "Tavrel Paplu.apk"; }

  std::string package = std::string(300'000, 'P');
};

TEST_F(UpdateE2eTest, CompletePackageGoesToTheInstaller) {
  serve(package);
  startBackend();
  runUpdate();
  ASSERT_EQ(headless.installer.requests().size(), 1u) << tester->text("Canvas/ProgressText");
  EXPECT_EQ(headless.installer.requests()[0], saved().string());
  EXPECT_EQ(fs::file_size(saved()), package.size());
}

TEST_F(UpdateE2eTest, TruncatedPackageNeverReachesTheInstaller) {
  serve(package);
  startBackend();  // announces the length and hash of the whole package
  serve(package.substr(0, package.size() / 2));
  runUpdate();
  EXPECT_EQ(tester->text("Canvas/ProgressText"), UpdateController::kFailedMessage);
  EXPECT_TRUE(headless.installer.requests().empty());
  EXPECT_FALSE(fs::exists(saved()));
}

TEST_F(UpdateE2eTest, PackageWithAnotherHashNeverReachesTheInstaller) {
  serve(package);
  startBackend();
  std::string altered = package;
  altered[1234] = 'Q';
  serve(altered);
  runUpdate();
  EXPECT_EQ(tester->text("Canvas/ProgressText"), UpdateController::kFailedMessage);
  EXPECT_TRUE(headless.installer.requests().empty());
  EXPECT_FALSE(fs::exists(saved()));
}

}  // namespace
}  // namespace Velmora::test
