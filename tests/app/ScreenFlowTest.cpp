// The hop through the bridge to the table screen with its orientation changes, the table
// screen's game root, and logout.

#include "tests/app/AppTestFixture.hpp"

#include "app/BridgeController.hpp"
#include "app/CanvasScaleMode.hpp"
#include "app/CustomAnimations.hpp"
#include "app/CustomScroll.hpp"
#include "app/GameController.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/ScrollList.hpp"

namespace Velmora::test {
namespace {

using tp::engine::ScreenOrientation;

class ScreenFlowTest : public AppTest {
 protected:
  // Both screens are registered before start() and hold just a canvas and the controller under
  // test. The unanswered version check keeps the start-up flow from opening a screen of its own.
  ScreenFlowTest() {
    server.on("GET", kLatestVersionPath).never();
    tester->registerScreen("BridgeScene", [](tp::engine::World& w) {
      auto& canvas = w.createObject("Canvas");
      canvas.setTag("canvas");
      canvas.addComponent<BridgeController>();
    });
    tester->registerScreen("GameScene", [](tp::engine::World& w) {
      auto& canvas = w.createObject("Canvas");
      canvas.setTag("canvas");
      // The controller sits on a child named Table, so what it builds appears under Canvas/Table,
      // the path the tests look up.
      canvas.addChild("Table").addComponent<GameController>();
    });
    start();
  }
  tp::engine::HeadlessOrientation& screen() { return headless.orientation; }
};

TEST_F(ScreenFlowTest, BridgeTurnsToLandscapeThenOpensTheTableAfterASecond) {
  tester->loadScreen("BridgeScene");
  tester->frames(1);
  // currentOrientation() is how the screen is turned now, orientation() the mode that was set. The
  // bridge turns the screen to landscape and leaves it rotating freely between the two landscape
  // sides, with both portrait sides barred.
  EXPECT_EQ(screen().currentOrientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(screen().orientation(), ScreenOrientation::AutoRotation);
  EXPECT_FALSE(screen().autorotate(ScreenOrientation::Portrait));
  EXPECT_FALSE(screen().autorotate(ScreenOrientation::PortraitUpsideDown));
  EXPECT_TRUE(screen().autorotate(ScreenOrientation::LandscapeRight));
  // The steps straddle the one-second wait: after 0.9 s the bridge still shows, after 1.1 s the
  // table is open.
  tester->advance(0.9);
  EXPECT_EQ(activeScreen(), "BridgeScene");
  tester->advance(0.2);
  EXPECT_EQ(activeScreen(), "GameScene");

  // Back in the lobby, portrait again; asking twice changes nothing more.
  GeneralFX::instance()->SetOrientation(Orientation::Portrait);
  tester->frames(1);
  EXPECT_EQ(screen().currentOrientation(), ScreenOrientation::Portrait);
  EXPECT_TRUE(screen().autorotate(ScreenOrientation::Portrait));
  EXPECT_FALSE(screen().autorotate(ScreenOrientation::LandscapeLeft));
  EXPECT_FALSE(screen().autorotate(ScreenOrientation::PortraitUpsideDown));
  // The device is now held sideways. Asking for portrait again must leave the screen in portrait
  // and not follow the device.
  screen().setDeviceOrientation(ScreenOrientation::LandscapeLeft);
  GeneralFX::instance()->SetOrientation(Orientation::Portrait);
  tester->frames(1);
  EXPECT_EQ(screen().currentOrientation(), ScreenOrientation::Portrait);
}

TEST_F(ScreenFlowTest, TableScreenBuildsTheConfiguredGameRoot) {
  tester->loadScreen("GameScene");
  tester->frames(1);
  // With no builder configured, the table screen opens normally and stays empty.
  EXPECT_EQ(tester->object("Canvas/Table").childCount(), 0u);
  // The builder must be in place before the screen loads, so the screen is loaded afresh. It
  // receives the new root object, and the name it gives makes the root findable by path.
  LocalVariable::gameSceneObj = [](tp::engine::GameObject& root) { root.setName("GameRoot"); };
  tester->loadScreen("GameScene");
  tester->frames(1);
  EXPECT_TRUE(tester->exists("Canvas/Table/GameRoot"));
}

TEST_F(ScreenFlowTest, LogoutOpensTheLoginScreen) {
  GeneralManager::instance()->Logout();
  tester->frames(1);
  EXPECT_EQ(activeScreen(), "LoginScene");
  // A logout the player asks for shows no message, unlike the one forced by an invalid session.
  EXPECT_TRUE(dialogs().empty());
}

TEST_F(ScreenFlowTest, TweensReachTheirEndAndStopWithTheirTarget) {
  auto& canvas = tester->object("Canvas");
  auto& panel = canvas.addChild("Panel");
  // The scale component serves here just to run coroutines. It sits on an object of its own so
  // that it outlives the panel destroyed further down.
  auto& owner = canvas.addChild("Owner").addComponent<CanvasScaleMode>();
  // The last argument is a rate, not a duration: at 2 the move takes half a second, so after 0.25
  // s x is about 50 of 100. The tolerance allows for frame steps that miss the exact middle.
  owner.StartCoroutine(CustomAnimations::Move(&panel, {0, 0}, {100, 50}, 2.0f));
  tester->advance(0.25);
  EXPECT_NEAR(panel.transform().anchoredPosition.x, 50.0f, 5.0f);
  tester->advance(0.5);
  EXPECT_EQ(panel.transform().anchoredPosition, (tp::engine::Vec2{100, 50}));
  // A shake must put the panel back exactly where it was, or repeated shakes would make it drift.
  owner.StartCoroutine(CustomAnimations::Shake(&panel, 20.0f, 2.0f));
  tester->advance(0.6);
  EXPECT_EQ(panel.transform().anchoredPosition, (tp::engine::Vec2{100, 50}));
  auto& image = panel.addComponent<tp::engine::Image>();
  // At rate 4 the fade lasts 0.25 s, so 0.3 s is enough to reach the end value exactly.
  owner.StartCoroutine(CustomAnimations::Fade(&image, 1.0f, 0.0f, 4.0f));
  tester->advance(0.3);
  EXPECT_FLOAT_EQ(image.color.a, 0.0f);
  owner.StartCoroutine(CustomAnimations::Rotate(&panel, {}, {0, 0, 90}, 1.0f));
  // The rotation would need a full second, so its target disappears while it is running. A count
  // of zero afterwards shows that the routine ended and was not left waiting.
  tester->world().destroy(panel);
  tester->advance(1.5);  // the tween ends quietly with its target gone
  EXPECT_EQ(owner.routineCount(), 0u);
}

// The expected numbers follow from a 1080 x 1920 layout. On 2160 x 1920 the height decides: scale
// 1920/1920 = 1, width 2160/1 = 2160. On 540 x 1920 the width decides: scale 540/1080 = 0.5,
// height 1920/0.5 = 3840.
TEST_F(ScreenFlowTest, ScaleModeMatchesHeightOnWideScreensAndWidthOnTallOnes) {
  auto& root = tester->world().createObject("Layout");
  auto& mode = root.addComponent<CanvasScaleMode>();
  tester->world().setScreenSize({2160.0f, 1920.0f});  // wider than 9:16
  mode.Fit();
  EXPECT_TRUE(mode.matchesHeight());
  EXPECT_FLOAT_EQ(root.transform().localScale.x, 1.0f);
  EXPECT_FLOAT_EQ(root.transform().size().x, 2160.0f);
  tester->world().setScreenSize({540.0f, 1920.0f});  // taller than 9:16
  tester->advance(0.05);                             // refitted on the physics step
  EXPECT_FALSE(mode.matchesHeight());
  EXPECT_FLOAT_EQ(root.transform().localScale.x, 0.5f);
  EXPECT_FLOAT_EQ(root.transform().size().y, 3840.0f);
}

// Both contents are larger than their views, 4000 high in 1000 and 3000 wide in 1000, so each list
// has room to move; otherwise a drag might change nothing.
TEST_F(ScreenFlowTest, NestedScrollPassesTheOtherAxisOn) {
  auto& canvas = tester->object("Canvas");
  auto& outerView = canvas.addChild("Outer");
  outerView.transform().sizeDelta = {1000.0f, 1000.0f};
  auto& outer = outerView.addComponent<tp::engine::ScrollList>();
  auto& outerContent = outerView.addChild("Content");
  outerContent.transform().anchorMin = outerContent.transform().anchorMax = outerContent.transform().pivot = {0, 1};
  outerContent.transform().sizeDelta = {1000.0f, 4000.0f};
  outer.content = &outerContent;
  auto& row = outerContent.addChild("Row");
  row.transform().sizeDelta = {1000.0f, 300.0f};
  auto& inner = row.addComponent<tp::engine::ScrollList>();
  inner.horizontal = true;
  inner.vertical = false;
  auto& innerContent = row.addChild("Content");
  innerContent.transform().anchorMin = innerContent.transform().anchorMax = innerContent.transform().pivot = {0, 1};
  innerContent.transform().sizeDelta = {3000.0f, 300.0f};
  inner.content = &innerContent;
  auto& pass = row.addComponent<CustomScroll>();
  tester->frames(1);

  // Positions are read after a frame has run, so that anything the frame moves is not taken for
  // the drag.
  const float outerBefore = outerContent.transform().anchoredPosition.y;
  const float innerBefore = innerContent.transform().anchoredPosition.x;
  tp::engine::PointerEvent drag;
  // One diagonal drag carries both axes: the sideways part must move the inner list and the upward
  // or downward part the outer one. The checks ask whether each moved, not how far.
  drag.delta = {-50.0f, 80.0f};
  pass.onDrag(drag);
  EXPECT_NE(outerContent.transform().anchoredPosition.y, outerBefore);
  EXPECT_NE(innerContent.transform().anchoredPosition.x, innerBefore);
}

}  // namespace
}  // namespace Velmora::test
