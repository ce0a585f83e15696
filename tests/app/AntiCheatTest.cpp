/*
 * Checks that tamper reports raised by the headless services reach the log through the watcher on
 * the GeneralManager object, and stop once the watcher is gone. The fixture swaps spdlog's default
 * logger for one that writes through the masking sink into a string, which the tests filter by the
 * watcher's name. The listener count shows when the watcher is attached: none before start(), one
 * after it, none after it is destroyed or the world is closed.
 */
#include "tests/app/AppTestFixture.hpp"

#include "app/AntiCheatManager.hpp"
#include "common/log/Logging.hpp"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace Velmora::test {
namespace {

// The start-up screen with every log line captured, masked as in the client.
class AntiCheatTest : public AppTest {
 protected:
  AntiCheatTest() {
    auto logger = std::make_shared<spdlog::logger>(
        "anti-cheat-test", tp::log::maskingSink(std::make_shared<spdlog::sinks::ostream_sink_mt>(out)));
    logger->set_pattern("%l %v");
    spdlog::set_default_logger(logger);
  }
  // Runs before the members are destroyed, so the default logger stops pointing at the stream
  // while it still exists.
  ~AntiCheatTest() override { spdlog::set_default_logger(previous); }

  // The captured lines from the watcher.
  std::vector<std::string> watcherLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
      if (line.find("AntiCheatManager") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  std::ostringstream out;
  // Initialised before the constructor body installs the test logger, so it holds the logger to
  // restore.
  std::shared_ptr<spdlog::logger> previous = spdlog::default_logger();
};

TEST_F(AntiCheatTest, EachDetectionIsOneMaskedWarningLine) {
  EXPECT_EQ(headless.tamperReports.listenerCount(), 0u);
  start();
  ASSERT_NE(tester->world().find("GeneralManager")->getComponent<AntiCheatManager>(), nullptr);
  EXPECT_EQ(headless.tamperReports.listenerCount(), 1u);

  headless.tamperReports.report({"SpeedHack", "time runs at x4"});
  // The line break must become a space, or this report would span two lines, and the token's value
  // must come out as ***.
  headless.tamperReports.report({"ObscuredValue", "balance changed\nin memory {\"playerToken\":\"abc123\"}"});

  const std::vector<std::string> expected = {
      "warning AntiCheatManager :: tampering detected: SpeedHack (time runs at x4)",
      "warning AntiCheatManager :: tampering detected: ObscuredValue (balance changed in memory "
      "{\"playerToken\":\"***\"})",
  };
  EXPECT_EQ(watcherLines(), expected);
}

TEST_F(AntiCheatTest, NothingIsLoggedOnceTheWatcherIsDestroyed) {
  start();
  auto* watcher = tester->world().find("GeneralManager")->getComponent<AntiCheatManager>();
  ASSERT_NE(watcher, nullptr);
  tester->world().destroy(*watcher);
  tester->frames(1);
  EXPECT_EQ(headless.tamperReports.listenerCount(), 0u);
  headless.tamperReports.report({"SpeedHack", ""});
  EXPECT_TRUE(watcherLines().empty());
}

TEST_F(AntiCheatTest, ClosingTheWorldStopsTheWatcherBeforeTheServicesGo) {
  start();
  // The frame hook was built on the world's loop, so it goes before the tester that owns that
  // world. The headless services stay alive for the report below.
  frameHook.reset();
  tester.reset();
  EXPECT_EQ(headless.tamperReports.listenerCount(), 0u);
  headless.tamperReports.report({"SpeedHack", ""});
  EXPECT_TRUE(watcherLines().empty());
}

}  // namespace
}  // namespace Velmora::test
