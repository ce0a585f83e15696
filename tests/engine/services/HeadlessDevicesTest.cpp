/*
 * Checks the headless audio, orientation, web view, image picker, video and tamper report
 * services, and the parser for web view links. Audio and video read the time through a function
 * over a local variable, so assigning to it moves their clock, though video takes notice only when
 * polled. For the rest the test plays the device or the user: it turns the device, posts messages,
 * answers picks and raises reports. Handlers run inside those calls, and several tests have them
 * remove objects or listeners in the middle of a delivery.
 */
#include "engine/services/WebViewMessage.hpp"
#include "engine/services/headless/HeadlessAudio.hpp"
#include "engine/services/headless/HeadlessImagePicker.hpp"
#include "engine/services/headless/HeadlessOrientation.hpp"
#include "engine/services/headless/HeadlessTamperReports.hpp"
#include "engine/services/headless/HeadlessVideo.hpp"
#include "engine/services/headless/HeadlessWebViews.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tp::engine;
using Kind = HeadlessAudio::Event::Kind;

TEST(HeadlessAudio, RecordsPlaysAndStopsInOrderWithTheirLoopAndVolume) {
  double now = 0;
  HeadlessAudio audio([&] { return now; });
  auto bg = audio.createPlayer("bg");
  auto button = audio.createPlayer("button");
  bg->setLoop(true);
  bg->setVolume(0.25f);
  // The event records the loop and volume set at this moment, so both are set before playing.
  bg->play();
  now = 2;
  button->setVolume(3.0f);  // clamped
  button->play();
  bg->stop();
  ASSERT_EQ(audio.events().size(), 3u);
  EXPECT_EQ(audio.events()[0].clip, "bg");
  EXPECT_TRUE(audio.events()[0].loop);
  EXPECT_FLOAT_EQ(audio.events()[0].volume, 0.25f);
  EXPECT_EQ(audio.events()[1].clip, "button");
  EXPECT_FLOAT_EQ(audio.events()[1].volume, 1.0f);
  EXPECT_DOUBLE_EQ(audio.events()[1].at, 2.0);
  EXPECT_EQ(audio.events()[2].kind, Kind::Stop);
  EXPECT_EQ(audio.playedClips(), (std::vector<std::string>{"bg", "button"}));
}

TEST(HeadlessAudio, KeepsOnlyTheNewestCallsButCountsEveryPlay) {
  double now = 0;
  // The last argument limits the kept events to three.
  HeadlessAudio audio([&] { return now; }, 3);
  auto button = audio.createPlayer("button");
  auto bg = audio.createPlayer("bg");
  for (int i = 0; i < 5; ++i) {
    now = i;
    button->play();
  }
  bg->play();
  bg->stop();
  ASSERT_EQ(audio.events().size(), 3u);
  EXPECT_DOUBLE_EQ(audio.events().front().at, 4.0);  // the fifth button play, the oldest kept
  // Built from the kept events, which are one button play, the bg play and the bg stop, so the
  // four dropped plays do not show.
  EXPECT_EQ(audio.playedClips(), (std::vector<std::string>{"button", "bg"}));
  EXPECT_EQ(audio.playCount("button"), 5u);
  EXPECT_EQ(audio.playCount("bg"), 1u);
  // Five button plays, one bg play and one stop make seven calls; three are kept and four
  // forgotten.
  EXPECT_EQ(audio.forgottenEvents(), 4u);
  audio.clearEvents();
  // Clearing resets the play counts too, although dropping old events leaves them alone.
  EXPECT_EQ(audio.playCount("button"), 0u);
  EXPECT_TRUE(audio.events().empty());
}

TEST(HeadlessAudio, AOneShotClipEndsAfterItsLengthALoopedOneUntilStopped) {
  double now = 0;
  HeadlessAudio audio([&] { return now; });
  audio.setClipLength("card_flip", 0.4);
  auto flip = audio.createPlayer("card_flip");
  auto clock = audio.createPlayer("clock");
  clock->setLoop(true);
  EXPECT_FALSE(flip->isPlaying());
  flip->play();
  clock->play();
  now = 0.39;
  EXPECT_TRUE(flip->isPlaying());
  now = 0.4;
  // The end is exclusive: a clip of 0.4 seconds started at 0 still plays at 0.39 and is over at
  // 0.4.
  EXPECT_FALSE(flip->isPlaying());
  now = 100;
  EXPECT_TRUE(clock->isPlaying());
  clock->stop();
  EXPECT_FALSE(clock->isPlaying());
  flip->play();  // restarts from the beginning
  EXPECT_TRUE(flip->isPlaying());
}

TEST(HeadlessOrientation, AutoRotationFollowsTheDeviceOnlyToAllowedSides) {
  HeadlessOrientation screen;
  screen.setDeviceOrientation(ScreenOrientation::LandscapeRight);
  EXPECT_EQ(screen.currentOrientation(), ScreenOrientation::Portrait);  // fixed portrait ignores it
  screen.setOrientation(ScreenOrientation::LandscapeLeft);
  // With both portrait sides switched off, only the landscape sides remain for auto-rotation.
  screen.setAutorotate(ScreenOrientation::Portrait, false);
  screen.setAutorotate(ScreenOrientation::PortraitUpsideDown, false);
  screen.setOrientation(ScreenOrientation::AutoRotation);
  EXPECT_EQ(screen.orientation(), ScreenOrientation::AutoRotation);
  // The side set at the start was remembered while the screen was fixed, and it applies as soon as
  // auto-rotation begins.
  EXPECT_EQ(screen.currentOrientation(), ScreenOrientation::LandscapeRight);
  screen.setDeviceOrientation(ScreenOrientation::Portrait);
  // The device is now held in a side that is not allowed, so the screen keeps its last one.
  EXPECT_EQ(screen.currentOrientation(), ScreenOrientation::LandscapeRight);
  screen.setDeviceOrientation(ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(screen.currentOrientation(), ScreenOrientation::LandscapeLeft);
  // Allowing the side the device is held in turns the screen at once.
  screen.setDeviceOrientation(ScreenOrientation::Portrait);
  screen.setAutorotate(ScreenOrientation::Portrait, true);
  EXPECT_EQ(screen.currentOrientation(), ScreenOrientation::Portrait);
  EXPECT_FALSE(screen.autorotate(ScreenOrientation::PortraitUpsideDown));
}

TEST(WebViewMessage, SplitsPathAndDecodesArguments) {
  struct Case {
    const char* link;
    const char* path;
    std::map<std::string, std::string> args;
  };
  // The cases fix the parsing rules. A trailing slash is not part of the path, and a link without
  // a scheme is all path. Empty pieces between ampersands are skipped, and a name without "=" gets
  // an empty value. "%2B" decodes to a plus, while a literal plus stays a plus and does not become
  // a space. Broken escapes such as "%zz" are kept as written.
  const Case cases[] = {
      {"uniwebview://close?jsonData=%7B%22UPIString%22%3A%22pa~a%40upi%60am~10%22%7D",
       "close",
       {{"jsonData", R"({"UPIString":"pa~a@upi`am~10"})"}}},
      {"app://other/", "other", {}},
      {"app://close?a=1&b=&flag&&c=x%2By+z", "close", {{"a", "1"}, {"b", ""}, {"flag", ""}, {"c", "x+y+z"}}},
      {"app://close?bad=%zz%4", "close", {{"bad", "%zz%4"}}},
      {"close", "close", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const auto message = WebViewMessage::parse(c.link);
    EXPECT_EQ(message.raw, c.link);
    EXPECT_EQ(message.path, c.path);
    EXPECT_EQ(message.args, c.args);
  }
  // A missing argument reads as empty, so arg cannot tell it from one that was sent empty.
  EXPECT_EQ(WebViewMessage::parse("app://close").arg("jsonData"), "");
}

TEST(HeadlessWebViews, APostedMessageReachesTheHandlerWhichMayCloseTheView) {
  HeadlessWebViews service;
  std::unique_ptr<WebView> view = service.createWebView();
  view->loadUrl("https://pay.invalid/page?OrderNo=5");
  view->setFrame({0, 0, 1080, 1920});
  view->show(false);
  ASSERT_EQ(service.lastView(), view.get());
  EXPECT_FALSE(service.lastView()->shownAnimated());
  EXPECT_FALSE(service.lastView()->postMessage("app://close"));  // no handler yet
  std::vector<std::string> paths;
  view->setMessageHandler([&](const WebViewMessage& message) {
    paths.push_back(message.path);
    // This destroys the view that is delivering the message, so postMessage must not touch the
    // view after the handler returns.
    if (message.path == "close") view.reset();
  });
  EXPECT_TRUE(service.lastView()->postMessage("app://loaded"));
  EXPECT_TRUE(service.lastView()->postMessage("app://close?jsonData=x"));
  EXPECT_EQ(paths, (std::vector<std::string>{"loaded", "close"}));
  EXPECT_EQ(view, nullptr);
  EXPECT_TRUE(service.openViews().empty());
  // Counts views ever created, so closing one does not lower it.
  EXPECT_EQ(service.createdCount(), 1);
}

TEST(HeadlessImagePicker, ATestAnswersPendingPicksOldestFirst) {
  HeadlessImagePicker picker;
  std::vector<std::optional<std::string>> results;
  // With no pick pending there is nothing to answer, and the call returns false.
  EXPECT_FALSE(picker.choose("/x.png"));
  picker.pickImage("image/*", [&](std::optional<std::string> path) { results.push_back(path); });
  picker.pickImage("image/png", [&](std::optional<std::string> path) { results.push_back(path); });
  EXPECT_EQ(picker.pendingCount(), 2u);
  EXPECT_TRUE(picker.choose("/gallery/passbook.png"));
  EXPECT_TRUE(picker.cancel());
  EXPECT_FALSE(picker.cancel());
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], "/gallery/passbook.png");
  // A cancelled pick still calls its handler, with no path, so the caller is not left waiting.
  EXPECT_EQ(results[1], std::nullopt);
  EXPECT_EQ(picker.requestedTypes(), (std::vector<std::string>{"image/*", "image/png"}));
}

TEST(HeadlessVideo, PlaybackAdvancesWithPolledTimeAtItsRateAndEndsOnce) {
  double now = 0;
  HeadlessVideo video([&] { return now; });
  video.setStreamLength("https://video.invalid/how-to-play.mp4", 30);
  auto player = video.createPlayer();
  int ended = 0;
  player->setEndHandler([&] { ++ended; });
  player->setUrl("https://video.invalid/how-to-play.mp4");
  ASSERT_TRUE(player->isPrepared());
  EXPECT_DOUBLE_EQ(player->length(), 30);
  player->play();
  now = 4;
  video.poll();
  // The position moves when polled: four seconds at normal speed give 4, and the next second at
  // double speed gives 6.
  EXPECT_DOUBLE_EQ(player->time(), 4);
  player->setPlaybackSpeed(2);
  now = 5;
  video.poll();
  EXPECT_DOUBLE_EQ(player->time(), 6);
  player->pause();
  now = 9;
  video.poll();
  // The four seconds spent paused are not added.
  EXPECT_DOUBLE_EQ(player->time(), 6);
  player->setTime(-3);
  EXPECT_DOUBLE_EQ(player->time(), 0);
  player->setTime(29);
  player->play();
  now = 10;
  video.poll();
  // One second at double speed from 29 would give 31, so the position is clamped to the length of
  // 30 and playback ends.
  EXPECT_DOUBLE_EQ(player->time(), 30);
  EXPECT_FALSE(player->isPlaying());
  now = 11;
  video.poll();
  EXPECT_EQ(ended, 1);
}

TEST(HeadlessVideo, AStreamThatNeverLoadsNeverPlaysAndAnEndHandlerMayDestroyThePlayer) {
  double now = 0;
  HeadlessVideo video([&] { return now; });
  auto stuck = video.createPlayer();
  // No length was set for this address, so the player does not become prepared and play has no
  // effect.
  stuck->setUrl("https://video.invalid/missing.mp4");
  stuck->play();
  now = 5;
  video.poll();
  EXPECT_FALSE(stuck->isPrepared());
  EXPECT_FALSE(stuck->isPlaying());
  EXPECT_DOUBLE_EQ(stuck->time(), 0);

  video.setStreamLength("short", 1);
  auto closing = video.createPlayer();
  closing->setUrl("short");
  // The handler destroys its own player while poll is going through the players, so poll must
  // tolerate the list shrinking under it.
  closing->setEndHandler([&] { closing.reset(); });
  closing->play();
  now = 7;
  video.poll();
  EXPECT_EQ(closing, nullptr);
  EXPECT_EQ(video.players().size(), 1u);
}

TEST(HeadlessTamperReports, EachReportReachesTheListenersInOrderUntilTheyUnsubscribe) {
  HeadlessTamperReports reports;
  std::vector<std::string> heard;
  const auto first = reports.subscribe([&](const TamperReports::Detection& d) { heard.push_back("1 " + d.kind); });
  const auto second =
      reports.subscribe([&](const TamperReports::Detection& d) { heard.push_back("2 " + d.kind + " " + d.detail); });
  reports.report({"SpeedHack", "x4"});
  EXPECT_EQ(heard, (std::vector<std::string>{"1 SpeedHack", "2 SpeedHack x4"}));

  heard.clear();
  reports.unsubscribe(first);
  reports.unsubscribe(first);  // twice, and unknown ids, are ignored
  reports.unsubscribe(999);
  reports.report({"Injection", ""});
  // The space before the detail stays even though the detail is empty.
  EXPECT_EQ(heard, (std::vector<std::string>{"2 Injection "}));
  reports.unsubscribe(second);
  EXPECT_EQ(reports.listenerCount(), 0u);
}

TEST(HeadlessTamperReports, AListenerMayUnsubscribeAnotherWhileAReportIsDelivered) {
  HeadlessTamperReports reports;
  int laterCalls = 0;
  // Declared ahead of the first listener, which captures it by reference and so sees the id
  // assigned two lines further on.
  TamperReports::ListenerId later = 0;
  const auto first = reports.subscribe([&](const TamperReports::Detection&) { reports.unsubscribe(later); });
  later = reports.subscribe([&](const TamperReports::Detection&) { ++laterCalls; });
  reports.report({"SpeedHack", ""});
  // The second listener was registered when delivery began, but once removed it must not be
  // called, even within the same report.
  EXPECT_EQ(laterCalls, 0);
  EXPECT_EQ(reports.listenerCount(), 1u);
  reports.unsubscribe(first);
}

}  // namespace
