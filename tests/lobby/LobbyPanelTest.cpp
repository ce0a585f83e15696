// The panel convention: showing and hiding, the frame's back button, and back-end calls that
// end cleanly whether they are answered, refused or abandoned by a panel the player leaves.

#include "tests/app/AppTestFixture.hpp"

#include "lobby/BackendCall.hpp"
#include "lobby/LobbyPanelFrame.hpp"

#include "api/APIManager.hpp"
#include "engine/core/Waits.hpp"

namespace Velmora::test {
namespace {

constexpr const char* kUserDetailsPath = "/api/Client/GameUsers/GetUserDetails";

// A panel that fetches the user details each time it is shown and counts what happened.
class ProbePanel final : public LobbyPanel {
 public:
  int shown = 0;
  int hidden = 0;
  // Counts fetches that ran to their end, whether they succeeded or failed; one cut short by
  // hiding isn't counted.
  int answers = 0;
  BackendResult last;
  // Public so that a test can change it before Display(), since showing the panel starts the fetch
  // that uses it.
  BackendLoading loading = BackendLoading::Showing("Fetching User Details");

 protected:
  void OnDisplayed() override {
    ++shown;
    StartCoroutine(fetch());
  }
  void OnHidden() override { ++hidden; }

 private:
  // The result stays in this coroutine's frame until the call has finished, and last and answers
  // change after the co_await. If the panel is hidden while the call waits, those lines don't run
  // and both members keep their earlier values.
  tp::engine::Routine fetch() {
    BackendResult result;
    // The label becomes the front of the status id, as in "Get User Details - 2", so renaming it
    // breaks the test that looks that id up.
    tp::engine::Routine call = CallBackend(
        "Get User Details", [](APIManager& api, const std::string& id) { api.GetUserDetails(id); }, result, loading);
    co_await call;
    last = result;
    ++answers;
  }
};

// Brings the client past its version check before each test, then opens a screen holding one
// hidden probe panel. The check is answer 1, so in awaitAnswers() the panel's first fetch is
// answer 2 and its second is answer 3.
class LobbyPanelTest : public AppTest {
 protected:
  LobbyPanelTest() {
    tester->registerScreen("PanelScene", [this](tp::engine::World& w) {
      auto& canvas = w.createObject("Canvas");
      canvas.setTag("canvas");
      canvas.transform().stretchToParent();
      panel = &AddLobbyPanel<ProbePanel>(canvas, "Probe", "Probe Title");
    });
    // The reply has to be in place before start() sets off the version check.
    server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.9"));
    start();
    EXPECT_TRUE(awaitAnswers(1));
    tester->advance(1.1);  // past the start-up flow's own screen change
    tester->loadScreen("PanelScene");
  }

  [[nodiscard]] bool loadingShown() const { return GeneralFX::instance()->isLoadingOpen(); }
  [[nodiscard]] std::string loadingText() { return tester->text("Canvas/Loading/Default/Message"); }

  ProbePanel* panel = nullptr;
};

TEST_F(LobbyPanelTest, BuiltHiddenInTheStandardFrameAndShownWithItsTitle) {
  EXPECT_FALSE(panel->isActive());
  EXPECT_FALSE(tester->isActive("Canvas/Probe"));
  EXPECT_EQ(panel->shown, 0);
  // Display() starts a fetch, so the route is set up first. With no answer coming, the indicator
  // is still up when its text is read.
  server.on("GET", kUserDetailsPath).never();

  panel->Display();
  EXPECT_TRUE(panel->isActive());
  EXPECT_EQ(tester->text("Canvas/Probe/Header/Title"), "Probe Title");
  panel->SetTitle("Renamed");
  EXPECT_EQ(tester->text("Canvas/Probe/Header/Title"), "Renamed");
  EXPECT_TRUE(tester->isActive("Canvas/Probe/Content"));
  EXPECT_EQ(panel->shown, 1);
  EXPECT_EQ(loadingText(), "Fetching User Details");

  panel->Hide();
  EXPECT_FALSE(panel->isActive());
  EXPECT_EQ(panel->hidden, 1);
}

TEST_F(LobbyPanelTest, BackButtonRunsTheOwnersActionOrElseHides) {
  server.on("GET", kUserDetailsPath).never();
  panel->loading.show = false;  // an indicator takes every tap meant for the screen below
  panel->Display();
  int backs = 0;
  panel->backAction = [&backs] { ++backs; };
  EXPECT_TRUE(tester->tap("Canvas/Probe/Header/BackButton"));
  EXPECT_EQ(backs, 1);
  EXPECT_TRUE(panel->isActive());

  panel->backAction = nullptr;
  EXPECT_TRUE(tester->tap("Canvas/Probe/Header/BackButton"));
  EXPECT_FALSE(panel->isActive());
}

TEST_F(LobbyPanelTest, AnsweredCallReportsSuccessAndTakesItsIndicatorDown) {
  server.on("GET", kUserDetailsPath)
      .reply(200, R"({"status":true,"isValidSession":true,"message":"ok","userName":"Asha"})");
  panel->Display();
  EXPECT_TRUE(loadingShown());
  ASSERT_TRUE(awaitAnswers(2));
  EXPECT_EQ(panel->answers, 1);
  EXPECT_TRUE(panel->last.ok);
  EXPECT_EQ(LocalPlayer::name(), "Asha");
  EXPECT_FALSE(loadingShown());
}

TEST_F(LobbyPanelTest, RefusedCallCarriesTheBackEndsTextAndMayKeepItsIndicator) {
  server.on("GET", kUserDetailsPath).reply(200, R"({"status":false,"isValidSession":true,"message":"No such user"})");
  panel->loading.keepOnFailure = true;
  panel->Display();
  ASSERT_TRUE(awaitAnswers(2));
  EXPECT_FALSE(panel->last.ok);
  EXPECT_EQ(panel->last.error, "No such user");
  EXPECT_TRUE(loadingShown());  // the caller's failure dialog goes in front of it

  // Sets the route's next reply; hiding and showing the panel then sends a second fetch. The empty
  // 500 body carries no message, so the error is the client's own kRequestError.
  server.on("GET", kUserDetailsPath).reply(500, "");
  panel->loading.keepOnFailure = false;
  panel->Hide();
  panel->Display();
  ASSERT_TRUE(awaitAnswers(3));
  EXPECT_FALSE(panel->last.ok);
  EXPECT_EQ(panel->last.error, APIManager::kRequestError);
  // The first refusal kept its indicator, so the test takes it down by hand and gives it a frame
  // to go.
  GeneralFX::instance()->HideLoading(nullptr);
  tester->frames(1);
  EXPECT_FALSE(loadingShown());
}

TEST_F(LobbyPanelTest, HidingMidCallEndsItWithoutAnAnswerASpinnerOrAStatusLeft) {
  server.on("GET", kUserDetailsPath).never();
  panel->Display();
  tester->frames(3);
  EXPECT_TRUE(loadingShown());
  EXPECT_TRUE(APIStatus::isStatusAvailable("Get User Details - 2"));  // the version check's status is 1
  panel->Hide();
  tester->frames(1);
  EXPECT_FALSE(loadingShown());
  EXPECT_FALSE(APIStatus::isStatusAvailable("Get User Details - 2"));
  // The fetch coroutine itself has ended, not just its indicator, so no routine is left on the
  // panel to resume.
  EXPECT_EQ(panel->routineCount(), 0u);
  tester->advance(15.0);  // past the request time-out: nothing reaches the hidden panel
  EXPECT_EQ(panel->answers, 0);
  EXPECT_FALSE(APIStatus::isStatusAvailable("Get User Details - 2")) << "the late ending makes no status again";
}

}  // namespace
}  // namespace Velmora::test
