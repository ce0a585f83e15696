// Sounds and vibration against the headless audio and vibration records: the profile's
// switches, clip lookup without letter case, looping clips and table muting.

#include "tests/app/AppTestFixture.hpp"

#include "app/SoundsManager.hpp"

namespace Velmora::test {
namespace {

using Kind = tp::engine::HeadlessAudio::Event::Kind;

class SoundsTest : public AppTest {
 protected:
  // The table's sounds and the lobby's write to the same audio record, so a test must use clip
  // names to tell them apart.
  SoundsTest() {
    server.on("GET", kLatestVersionPath).never();
    start();
    fx = GeneralFX::instance();
    auto& table = tester->world().createObject("Table");
    sounds = &table.addComponent<SoundsManager>(
        headless.audio, std::vector<std::string>{"Card_Flip", "clock", "bg", "button", "alert_bell"});
    // Events from start-up and the first frame are dropped here. Tests can then rely on exact
    // totals and on the first or last entry being their own.
    tester->frames(1);
    headless.audio.clearEvents();
  }
  // Compares names exactly, letter case included, so a match also shows that the event carries the
  // configured spelling.
  [[nodiscard]] int count(const std::string& clip, Kind kind) const {
    int n = 0;
    for (const auto& e : headless.audio.events()) n += (e.clip == clip && e.kind == kind) ? 1 : 0;
    return n;
  }
  GeneralFX* fx = nullptr;
  SoundsManager* sounds = nullptr;
};

TEST_F(SoundsTest, LobbySoundsFollowTheSwitches) {
  fx->PlayClip("CLICK");  // configured as "Click"
  EXPECT_EQ(count("Click", Kind::Play), 1);

  LocalPlayer::setIsSoundEnabled(false);
  fx->PlayButtonSound();
  EXPECT_EQ(count("button", Kind::Play), 0);

  LocalPlayer::setIsSoundEnabled(true);
  fx->PlayMusic("bg", 0.4f);
  EXPECT_TRUE(fx->isPlaying("bg"));
  LocalPlayer::setIsMusicEnabled(false);
  fx->StopMusic("bg");  // stopping works whatever the switch
  EXPECT_FALSE(fx->isPlaying("bg"));
  // The count stays at one because, with music off, this second request records no new start.
  fx->PlayMusic("bg", 0.4f);
  EXPECT_EQ(count("bg", Kind::Play), 1);
  const auto& first = headless.audio.events().front();
  EXPECT_EQ(first.clip, "Click");

  // The record holds durations in order; only the request made while the switch was on appears.
  fx->Vibrate(100);
  LocalPlayer::setIsVibrateEnabled(false);
  fx->Vibrate(200);
  EXPECT_EQ(headless.vibration.durations(), std::vector<int>{100});
}

TEST_F(SoundsTest, LobbyMusicLoopsAtItsVolume) {
  fx->PlayMusic("bg", 0.4f);
  ASSERT_EQ(headless.audio.events().size(), 1u);
  EXPECT_TRUE(headless.audio.events()[0].loop);
  EXPECT_FLOAT_EQ(headless.audio.events()[0].volume, 0.4f);
}

// While the clock is running, a second request must not start it again, or two loops would
// overlap.
TEST_F(SoundsTest, ClockTicksOnceEvenWhenAskedTwice) {
  sounds->PlayClockSound();
  tester->advance(0.5);
  sounds->PlayClockSound();
  EXPECT_EQ(count("clock", Kind::Play), 1);
  EXPECT_TRUE(sounds->isPlaying("clock"));
  tester->advance(3.0);  // looped: still ticking after the clip's length
  EXPECT_TRUE(sounds->isPlaying("clock"));
  sounds->StopClockSound();
  EXPECT_FALSE(sounds->isPlaying("clock"));
}

// The sound switch is consulted when a clip starts. A clip already running goes on until it is
// stopped, and stopping must work with the switch off, or the loop could not be ended.
TEST_F(SoundsTest, SoundOffSilencesNewClipsButStillStopsOldOnes) {
  sounds->PlayClockSound();
  LocalPlayer::setIsSoundEnabled(false);
  sounds->PlayCardFlipSound();
  EXPECT_EQ(count("Card_Flip", Kind::Play), 0);
  EXPECT_TRUE(sounds->isPlaying("clock"));  // a running loop is not cut by the switch
  sounds->StopClockSound();
  EXPECT_FALSE(sounds->isPlaying("clock"));
}

TEST_F(SoundsTest, MusicSwitchGovernsBackgroundMusic) {
  LocalPlayer::setIsMusicEnabled(false);
  sounds->PlayBgMusic();
  EXPECT_FALSE(sounds->isPlaying("bg"));
  // The table menu's switch: store, stop, play again.
  LocalPlayer::setIsMusicEnabled(true);
  // Nothing is playing at this point, since the first request was refused; the stop must cope with
  // that.
  sounds->StopBgMusic();
  sounds->PlayBgMusic();
  EXPECT_TRUE(sounds->isPlaying("bg"));
  EXPECT_FLOAT_EQ(headless.audio.events().back().volume, SoundsManager::bgVolume);
}

TEST_F(SoundsTest, ClipNamesMatchWithoutLetterCase) {
  sounds->PlayCardFlipSound();
  EXPECT_EQ(count("Card_Flip", Kind::Play), 1);
  // An unknown name plays nothing and raises no error: the total stays at the one card flip.
  sounds->PlayClip("no such clip", false);
  EXPECT_EQ(headless.audio.events().size(), 1u);
}

TEST_F(SoundsTest, BackgroundTablesPlaySilently) {
  sounds->PlayBgMusic();
  // Disabling mutes and does not stop: the bell is still recorded, at volume 0, and the background
  // loop keeps running. After enabling, a new bell is back at full volume.
  sounds->DisableSounds();
  sounds->PlayAlertBell();
  EXPECT_FLOAT_EQ(headless.audio.events().back().volume, 0.0f);
  EXPECT_TRUE(sounds->isPlaying("bg"));
  sounds->EnableSounds();
  sounds->PlayAlertBell();
  EXPECT_FLOAT_EQ(headless.audio.events().back().volume, 1.0f);
  sounds->PlayBgMusic();
  EXPECT_FLOAT_EQ(headless.audio.events().back().volume, SoundsManager::bgVolume);
}

// Of two identical requests, the one made after switching off leaves no record.
TEST_F(SoundsTest, TableVibrationFollowsItsSwitch) {
  sounds->Vibrate(100);
  LocalPlayer::setIsVibrateEnabled(false);
  sounds->Vibrate(100);
  EXPECT_EQ(headless.vibration.count(), 1u);
}

}  // namespace
}  // namespace Velmora::test
