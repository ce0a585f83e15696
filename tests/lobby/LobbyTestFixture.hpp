#pragma once
// The start-up objects running on a virtual clock against a scripted loopback back end, past
// the version check, so a test can open any lobby screen by name.

#include "tests/app/AppTestFixture.hpp"

namespace Velmora::test {

class LobbyTest : public AppTest {
 protected:
  // Answers the version check as up to date and lets the start-up flow settle on its
  // placeholder screen; the test then opens the screen it drives.
  void startPastVersionCheck() {
    server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.9"));
    start();
    EXPECT_TRUE(awaitAnswers(1));
    tester->advance(1.1);
  }
};

}  // namespace Velmora::test
