// The client in a real window under Xvfb: the window opens, shows the start-up screen as the
// offscreen render shows it, and a scripted click on its Quit button quits the program.
// Xvfb runs on a display number of its own; without Xvfb (or xwd, xdotool) the test is
// skipped with a message saying which program is missing.

#include "engine/render/ImageCompare.hpp"
#include "engine/render/PngFile.hpp"
#include "tests/app/AppTestFixture.hpp"
#include "tests/e2e/ChildProcess.hpp"
#include "tests/snapshots/Snapshot.hpp"
#include "tests/snapshots/XwdFile.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace Velmora::test {
namespace {

using Corvane::test::ChildProcess;
namespace fs = std::filesystem;

std::string findProgram(const std::string& name) {
  std::stringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  std::string folder;
  while (std::getline(path, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && fs::exists(candidate)) return candidate.string();
  }
  return {};
}

// Polls another process's work (the X server, the client's window) in steps of 50 ms.
bool waitFor(const std::function<bool()>& done, double seconds) {
  return tp::test::pollUntil(
      done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, seconds);
}

class WindowTest : public AppTest {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xwd", "xdotool"}) {
      programs_[program] = findProgram(program);
      if (programs_[program].empty()) GTEST_SKIP() << program << " is not installed: the window test needs it";
    }
    // The first display number with no server on it.
    for (int number = 90; number < 190 && !xvfb_; ++number) {
      if (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
          fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
        continue;
      }
      display_ = ":" + std::to_string(number);
      auto server = std::make_unique<ChildProcess>(
          programs_["Xvfb"], std::vector<std::string>{display_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
          (folder.path() / "xvfb.log").string());
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      if (waitFor([&] { return fs::exists(socket); }, 5.0)) xvfb_ = std::move(server);
    }
    ASSERT_TRUE(xvfb_) << "no display number was free for Xvfb";
    setenv("DISPLAY", display_.c_str(), 1);
  }
  void TearDown() override {
    if (xvfb_) xvfb_->stop();
  }

  // Runs a helper program to its end; its output.
  std::string run(const std::string& program, const std::vector<std::string>& arguments) {
    ChildProcess child(programs_[program], arguments, (folder.path() / (program + ".log")).string());
    child.wait();
    return child.log();
  }
  std::string windowId() {
    std::string out = run("xdotool", {"search", "--name", "Tavrel Paplu"});
    return out.substr(0, out.find('\n'));
  }
  tp::engine::PixelSurface dumpWindow() {
    const std::string dump = (folder.path() / "window.xwd").string();
    fs::remove(dump);
    run("xwd", {"-silent", "-name", "Tavrel Paplu", "-out", dump});
    return fs::exists(dump) && fs::file_size(dump) > 100 ? tp::test::readXwd(dump) : tp::engine::PixelSurface();
  }

  tp::test::TempFolder folder;
  std::map<std::string, std::string> programs_;
  std::string display_;
  std::unique_ptr<ChildProcess> xvfb_;
};

TEST_F(WindowTest, WindowShowsTheStartupScreenAndAClickOnQuitEndsTheProgram) {
  server.on("GET", kLatestVersionPath).reply(503, "");
  ChildProcess client(TP_CLIENT_PATH,
                      {"--window", "true", "--software-renderer", "true", "--backend-address", server.url(),
                       "--data-folder", (folder.path() / "data").string(), "--version", "1.9"},
                      (folder.path() / "client.log").string());

  const tp::engine::PixelSurface expected = tp::engine::readPng(tp::test::snapshotPath("startup_check_failed"));
  tp::engine::PixelSurface shown;
  tp::engine::ImageDifference difference;
  const bool matched = waitFor(
      [&] {
        shown = dumpWindow();
        difference = tp::engine::compareImages(shown, expected, tp::test::kSnapshotChannelTolerance);
        return difference.matches(tp::test::kSnapshotPixelShare);
      },
      20.0);
  if (!matched && !shown.empty()) {
    const fs::path kept = fs::temp_directory_path() / ("tp-window-test-" + std::to_string(getpid()) + ".png");
    tp::engine::writePng(shown, kept.string());
    ADD_FAILURE() << "the window as shown is in " << kept.string();
  }
  ASSERT_TRUE(matched) << "the window (" << shown.width() << " x " << shown.height()
                       << ") differs from the snapshot in " << difference.differingPixels << " pixels; client log:\n"
                       << client.log();
  std::set<tp::engine::Pixel> colours(shown.pixels().begin(), shown.pixels().end());
  EXPECT_GT(colours.size(), 50u) << "the window is blank";

  // Where the Quit button is: the same screen built here, in screen units, at the window's
  // half scale with y down.
  start();
  ASSERT_TRUE(awaitAnswers(1));
  tester->advance(1.0);
  ASSERT_EQ(dialogs().size(), 2u);
  const tp::engine::Vec2 quit = dialogs().back()->find("Box/NoBtn")->transform().position();
  const int x = static_cast<int>(quit.x * 0.5f);
  const int y = static_cast<int>(shown.height() - quit.y * 0.5f);
  const std::string window = windowId();
  ASSERT_FALSE(window.empty());
  run("xdotool", {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  EXPECT_EQ(client.wait(), 0) << client.log();
  EXPECT_NE(client.log().find("tp-client :: quitting"), std::string::npos) << client.log();
}

}  // namespace
}  // namespace Velmora::test
