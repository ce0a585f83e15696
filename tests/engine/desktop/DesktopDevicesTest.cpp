/*
 * Runs the desktop device services against real files, the process environment and SDL's dummy
 * sound driver. A HeadlessUrlOpener stands in for the browser behind the web views and records
 * each address it is asked to open. The picker and audio tests set environment variables for the
 * whole process: PATH is put back, while SDL_AUDIODRIVER stays set for whatever runs afterwards.
 */
#include "art/SoundBank.hpp"
#include "engine/render/PngFile.hpp"
#include "engine/services/desktop/DesktopImagePicker.hpp"
#include "engine/services/desktop/DesktopUrlOpener.hpp"
#include "engine/services/desktop/DesktopWebViews.hpp"
#include "engine/services/desktop/ImageFile.hpp"
#include "engine/services/desktop/SdlAudio.hpp"
#include "engine/services/headless/HeadlessUrlOpener.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace tp::engine {
namespace {

TEST(DesktopUrlOpenerTest, OnlyWebAddressesReachTheBrowser) {
  struct Case {
    const char* url;
    bool web;
  };
  for (const Case& c :
       {Case{"https://127.0.0.1:8080/pay?order=7", true}, Case{"HTTP://example.test/a", true}, Case{"http://", false},
        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{"upi://pay?pa=merchant@upi", false},
        Case{"https://a.test/ --new-window", false}, Case{"https://a.test/\n", false}, Case{"", false}}) {
    // One loop covers the whole table, so the streamed address tells which row failed.
    EXPECT_EQ(DesktopUrlOpener::isWebAddress(c.url), c.web) << c.url;
  }
  DesktopUrlOpener opener;
  // Only a refused address is tried on the real opener, since an accepted one is meant for the
  // machine's browser.
  EXPECT_FALSE(opener.openUrl("file:///etc/passwd"));
}

TEST(DesktopWebViewsTest, ShowingAViewOpensItsPageOnceInTheBrowser) {
  HeadlessUrlOpener browser;
  DesktopWebViews views(browser);
  auto view = views.createWebView();
  view->loadUrl("http://127.0.0.1:9/pay?order=1");
  EXPECT_TRUE(browser.opened().empty());  // loading alone shows nothing
  view->show(true);
  // show(false) is not a hide: the view stays visible, and the page already opened is not opened a
  // second time.
  view->show(false);
  EXPECT_TRUE(view->isVisible());
  ASSERT_EQ(browser.opened().size(), 1u);
  EXPECT_EQ(browser.opened()[0], "http://127.0.0.1:9/pay?order=1");
  view->loadUrl("http://127.0.0.1:9/pay?order=2");  // a new page while shown opens too
  EXPECT_EQ(browser.opened().size(), 2u);
  view->hide();
  EXPECT_FALSE(view->isVisible());
}

TEST(ImageFileTest, PicturesReadAndOtherFilesDoNot) {
  tp::test::TempFolder folder;
  // Unequal sides and one odd pixel off the centre would expose swapped axes; its alpha of 128
  // shows that transparency is read too.
  PixelSurface picture(5, 4, packPixel(10, 200, 30));
  picture.row(1)[2] = packPixel(250, 0, 0, 128);
  const std::string png = (folder.path() / "photo.png").string();
  writePng(picture, png);
  const auto read = loadImageFile(png);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, picture);
  EXPECT_FALSE(loadImageFile(png, 4)) << "larger than the limit";
  const std::string text = (folder.path() / "notes.png").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. The .png name shows that the content decides.
  std::ofstream(text) << "not a picture";
  EXPECT_FALSE(loadImageFile(text));
  EXPECT_FALSE(loadImageFile((folder.path() / "missing.jpg").string()));
}

TEST(DesktopImagePickerTest, WithoutAChooserThePickIsACancelOnTheNextPoll) {
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);  // no zenity to be found
  DesktopImagePicker picker;
  int answers = 0;
  // Starts with a value, so an empty result later can only come from the callback.
  std::optional<std::string> chosen = "unset";
  picker.pickImage("image/*", [&](std::optional<std::string> p) {
    ++answers;
    chosen = std::move(p);
  });
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(answers, 0);  // answers come later, on the main thread's poll
  picker.poll();
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(chosen);
  // A second poll must not repeat an answer already given.
  picker.poll();
  EXPECT_EQ(answers, 1);
}

// SDL's dummy audio driver: a real mixer without a sound card.
TEST(SdlAudioTest, PlayersKeepTheirOwnChannelsAndUnknownClipsStaySilent) {
  // Set before SdlAudio is built, as SDL reads the driver name when its audio starts.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The synthesised background loop: four seconds, so nothing ends while the test looks.
  auto tone = [](std::string_view clip) -> std::vector<std::uint8_t> {
    return clip == "beep" ? tp::art::SoundBank::toWav(*tp::art::SoundBank::synthesise("bg"))
                          : std::vector<std::uint8_t>{};
  };
  SdlAudio audio(tone);
  auto first = audio.createPlayer("beep");
  auto second = audio.createPlayer("beep");
  auto silent = audio.createPlayer("no_such_clip");
  first->play();
  second->play();
  silent->play();
  EXPECT_TRUE(first->isPlaying());
  EXPECT_TRUE(second->isPlaying());
  EXPECT_FALSE(silent->isPlaying());
  first->stop();
  EXPECT_FALSE(first->isPlaying());
  EXPECT_TRUE(second->isPlaying());
  // Volume is capped at full: 3.0 is stored as 1.0.
  second->setVolume(3.0f);
  EXPECT_EQ(second->volume(), 1.0f);
  second.reset();  // a player going away stops its sound and frees its channel
  // The new player must start silent even if it takes over the channel that was sounding a moment
  // ago.
  auto third = audio.createPlayer("beep");
  EXPECT_FALSE(third->isPlaying());
}

}  // namespace
}  // namespace tp::engine
