/*
 * Tests the service bundles in their headless and system forms, along with the network and data
 * folder helpers. The headless tests set a hand-held clock or a scripted object, then check that
 * the effect arrives through the common Services interface. The system tests use the real file
 * system, network interfaces and environment, so they work in a temporary folder or put back what
 * they changed.
 */
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/system/SystemNetworkInfo.hpp"
#include "engine/services/system/SystemServices.hpp"
#include "engine/services/system/UserDataFolder.hpp"
#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/PollUntil.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace tp::engine;

TEST(HeadlessServices, OnePollDrivesHttpAndVideoOnTheSameVirtualClock) {
  // The time source reads this variable by reference, so assigning to it moves the clock. It is
  // declared before the bundle and so outlives it.
  double now = 0;
  HeadlessServices headless([&] { return now; });
  Services& services = headless.services();
  tp::test::HttpFixtureServer server;
  server.on("GET", "/hang").never();

  headless.video.setStreamLength("clip", 60);
  auto player = services.video().createPlayer();
  player->setUrl("clip");
  player->play();
  HttpRequest request;
  request.url = server.url("/hang");
  request.timeoutSeconds = 10;
  auto transfer = services.http().send(request);
  // The request has to reach the server while now is still 0; this loop spends real time but no
  // virtual time.
  ASSERT_TRUE(tp::test::pollUntil([&] { return !server.requests().empty(); },
                                  [&] {
                                    services.http().waitForActivity(0.02);
                                    services.poll();
                                  }));
  // One jump to exactly the timeout: a request of 10 seconds counts as timed out at 10, not only
  // after it, and the same poll takes the player to 10.
  now = 10;
  services.poll();
  EXPECT_EQ(transfer->result(), HttpResult::TimedOut);
  EXPECT_DOUBLE_EQ(player->time(), 10);
  // The bundle hands out the very objects a test scripts.
  EXPECT_EQ(&services.keyValueStore(), &headless.keyValueStore);
  headless.network.setReachability(NetworkReachability::NotReachable);
  EXPECT_EQ(services.network().internetReachability(), NetworkReachability::NotReachable);
}

TEST(HeadlessServices, TamperReportsFromTheHeadlessReporterReachTheBundlesListeners) {
  HeadlessServices headless([] { return 0.0; });
  std::vector<std::string> kinds;
  const auto id = headless.services().tamperReports().subscribe(
      [&](const TamperReports::Detection& detection) { kinds.push_back(detection.kind); });
  headless.tamperReports.report({"SpeedHack", ""});
  EXPECT_EQ(kinds, (std::vector<std::string>{"SpeedHack"}));
  // The listener refers to kinds, which is destroyed before headless because it was declared
  // later, so it is removed first.
  headless.services().tamperReports().unsubscribe(id);
}

TEST(SystemServices, KeepsThePlayerStoreInTheDataFolderAcrossRestarts) {
  tp::test::TempFolder folder;
  // The space in the folder name is part of the test, and the folder does not exist until the
  // first store is opened in it.
  const auto data = folder.path() / "Tavrel Paplu";
  {
    // The inner scope ends this instance before the file is examined and opened again, as a real
    // restart would.
    SystemServices system([] { return 0.0; }, data.string());
    system.services().keyValueStore().setString("_userId", "u-9");
    ASSERT_TRUE(system.services().keyValueStore().flush());
  }
  struct stat info {};
  ASSERT_EQ(::stat((data / "prefs.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  SystemServices again([] { return 0.0; }, data.string());
  EXPECT_EQ(again.services().keyValueStore().getString("_userId"), "u-9");
}

TEST(SystemNetworkInfo, ListsTheLoopbackAddress) {
  const auto addresses = SystemNetworkInfo().localAddresses();
  // The list depends on the machine, so the test looks for one entry that must be there and
  // ignores the rest.
  const bool hasLoopback = std::any_of(addresses.begin(), addresses.end(), [](const NetworkAddress& address) {
    return address.address == "127.0.0.1" && address.kind == NetworkAddress::Kind::Loopback && !address.ipv6;
  });
  EXPECT_TRUE(hasLoopback);
}

TEST(UserDataFolder, PrefersXdgDataHomeThenHome) {
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the pointers getenv returned. Afterwards
  // those pointers serve only as a test for null.
  const std::string xdg = savedXdg ? savedXdg : "";
  const std::string home = savedHome ? savedHome : "";
  ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
  ::setenv("HOME", "/home/p", 1);
  EXPECT_EQ(userDataFolder("Tavrel Paplu"), "/data/xdg/Tavrel Paplu");
  ::setenv("XDG_DATA_HOME", "", 1);
  // An empty XDG_DATA_HOME counts as unset, so the path falls back to .local/share under HOME.
  EXPECT_EQ(userDataFolder("Tavrel Paplu"), "/home/p/.local/share/Tavrel Paplu");
  // A variable that was not set before is removed rather than set to empty, so later tests in this
  // process see the environment as it was.
  savedXdg ? ::setenv("XDG_DATA_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
