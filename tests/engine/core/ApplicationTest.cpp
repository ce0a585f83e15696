/*
 * Checks that Application reports changes of pause state, not repeated calls, raises quit once,
 * and returns the version and data path it was built with.
 */
#include "engine/core/Application.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tp::engine {
namespace {

TEST(Application, PauseNotificationsDropRepeatsAndQuitIsRaisedOnce) {
  Application app("1.0.4", "/data/tavrel");
  std::vector<bool> pauses;
  int quits = 0;
  app.onPause.add([&](bool paused) { pauses.push_back(paused); });
  app.onQuit.add([&] { ++quits; });
  app.notifyPause(true);
  app.notifyPause(true);
  app.notifyPause(false);
  app.notifyPause(false);  // already running: nothing
  app.quit();
  app.quit();
  // Four notifications leave two entries, one for each real change.
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(app.quitRequested());
  EXPECT_EQ(app.version(), "1.0.4");
  EXPECT_EQ(app.persistentDataPath(), "/data/tavrel");
}

}  // namespace
}  // namespace tp::engine
