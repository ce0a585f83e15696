// The how-to-play video panel on headless video: playing at once, the controls and their
// auto-hide, keys, speed, stretch, the spinner of a stream that does not load, the end.

#include "tests/app/AppTestFixture.hpp"

#include "app/VideoPlayerController.hpp"
#include "engine/services/VideoPlayer.hpp"

namespace Velmora::test {
namespace {

using tp::engine::Key;

constexpr const char* kUrl = "http://127.0.0.1/how-to-play.mp4";

class VideoPlayerTest : public AppTest {
 protected:
  VideoPlayerTest() {
    // The expectation is registered before start(), so a version request made during startup would
    // count against it too.
    server.on("GET", kLatestVersionPath).never();
    start();
    fx = GeneralFX::instance();
    // Only kUrl gets a length. 125 s is what the total shows as 00:02:05, and the never-loads
    // address is left without one.
    headless.video.setStreamLength(kUrl, 125.0);
  }
  // Runs one frame before handing back the controller. The reference is to the panel open at that
  // moment, so a test that closes it must take a new one.
  VideoPlayerController& open(const std::string& url = kUrl) {
    fx->ShowVideoPlayer(url);
    tester->frames(1);
    return *fx->videoPlayerController();
  }
  void key(Key k) {
    tester->press(k);
    tester->frames(1);
  }
  GeneralFX* fx = nullptr;
};

TEST_F(VideoPlayerTest, EmptyAddressOpensNothing) {
  fx->ShowVideoPlayer("");
  EXPECT_FALSE(fx->isVideoOpen());
}

TEST_F(VideoPlayerTest, PlaysAtOnceAndShowsElapsedAndTotalTime) {
  VideoPlayerController& video = open();
  EXPECT_TRUE(video.player()->isPlaying());
  // The fraction is dropped, not rounded: 3.2 s reads 00:00:03, and 3725.9 s is 3600 + 120 + 5.9,
  // shown as 01:02:05.
  tester->advance(3.2);
  EXPECT_EQ(tester->text("Canvas/VideoPlayer/Controls/ElapsedTxt"), "00:00:03");
  EXPECT_EQ(tester->text("Canvas/VideoPlayer/Controls/TotalTxt"), "00:02:05");
  EXPECT_EQ(VideoPlayerController::FormatTime(3725.9), "01:02:05");
}

TEST_F(VideoPlayerTest, ControlsHideWhilePlayingAndComeBackOnInputAndPause) {
  VideoPlayerController& video = open();
  // Shown at 4.5 s and hidden at 5.5 s, so the hiding delay lies between the two. The later waits
  // of 5.5 and 6.0 s are both past it.
  tester->advance(4.5);
  EXPECT_TRUE(video.controlsShown());
  tester->advance(1.0);
  EXPECT_FALSE(video.controlsShown());
  tester->tap("Canvas/VideoPlayer");  // a tap on the panel
  EXPECT_TRUE(video.controlsShown());
  tester->advance(5.5);
  EXPECT_FALSE(video.controlsShown());
  key(Key::Space);  // pause
  EXPECT_FALSE(video.player()->isPlaying());
  // Longer than the delay that hid the controls above, so only the pause can be keeping them up.
  tester->advance(6.0);
  EXPECT_TRUE(video.controlsShown());
  key(Key::Enter);
  EXPECT_TRUE(video.player()->isPlaying());
}

TEST_F(VideoPlayerTest, JumpsTenSecondsEitherWayWithinTheStream) {
  VideoPlayerController& video = open();
  key(Key::Right);
  EXPECT_NEAR(video.player()->time(), 10.0, 0.1);
  key(Key::Left);
  // The first press goes from 10 back to 0. The second would reach -10 and is held at the start.
  key(Key::Left);
  EXPECT_NEAR(video.player()->time(), 0.0, 0.1);
  tester->tap("Canvas/VideoPlayer/Controls/ForwardBtn");
  EXPECT_NEAR(video.player()->time(), 10.0, 0.1);
}

TEST_F(VideoPlayerTest, SpeedListCaptionIsTheRate) {
  VideoPlayerController& video = open();
  // The value is a position in the list, not a rate: position 2 is normal speed and position 5 is
  // the entry captioned "2".
  EXPECT_EQ(video.SpeedList->value(), 2);
  EXPECT_DOUBLE_EQ(video.player()->playbackSpeed(), 1.0);
  video.SpeedList->setValue(5);  // "2"
  EXPECT_DOUBLE_EQ(video.player()->playbackSpeed(), 2.0);
  const double before = video.player()->time();
  tester->advance(1.0);
  EXPECT_NEAR(video.player()->time() - before, 2.0, 0.1);
}

TEST_F(VideoPlayerTest, StretchSwitchesBetweenFullHdAndThePanel) {
  VideoPlayerController& video = open();
  video.StretchToggle->setIsOn(true);
  EXPECT_EQ(video.Screen->transform().size(), (tp::engine::Vec2{1920.0f, 1080.0f}));
  video.StretchToggle->setIsOn(false);
  EXPECT_EQ(video.Screen->transform().size(), tester->world().screenSize());
}

TEST_F(VideoPlayerTest, SpinnerShowsWhilePlaybackDoesNotMove) {
  VideoPlayerController& video = open("http://127.0.0.1/never-loads.mp4");
  tester->advance(1.5);
  EXPECT_TRUE(video.LoadingIcon->activeSelf());
  fx->CloseVideo();
  VideoPlayerController& good = open();
  tester->advance(1.5);
  EXPECT_FALSE(good.LoadingIcon->activeSelf());
}

TEST_F(VideoPlayerTest, EndShowsTheControlsAndEscapeCloses) {
  VideoPlayerController& video = open();
  video.player()->setTime(120.0);
  // 120 + 6 passes the 125 s end. The wait also outlasts the hiding delay, so the controls must be
  // up because playback ended.
  tester->advance(6.0);
  EXPECT_FALSE(video.player()->isPlaying());
  EXPECT_TRUE(video.controlsShown());
  key(Key::Escape);
  EXPECT_FALSE(fx->isVideoOpen());
  // The panel counts as closed straight after the key, but its object is looked for only after
  // another frame.
  tester->frames(1);
  EXPECT_FALSE(tester->exists("Canvas/VideoPlayer"));
}

TEST_F(VideoPlayerTest, OpeningAnotherReplacesTheFirst) {
  open();
  open();
  tester->frames(1);
  EXPECT_EQ(headless.video.players().size(), 1u);
}

}  // namespace
}  // namespace Velmora::test
