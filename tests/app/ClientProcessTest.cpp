// tp-client as a process against a scripted loopback back end: it walks the start-up flow
// to the login placeholder, keeps its profile store private, and exits cleanly; asked for a
// window where no display answers, it says so and exits.

#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct ClientRun {
  int exitCode = -1;
  std::string output;
};

// `environment`: a command put before the program, e.g. "env -u DISPLAY ".
ClientRun runClient(const std::string& arguments, const std::string& environment = "") {
  ClientRun run;
  const std::string command = environment + TP_CLIENT_PATH + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.output += buffer.data();
  const int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ClientProcessTest, WalksToLoginAndQuitsCleanly) {
  tp::test::HttpFixtureServer server;
  server.on("GET", "/api/Client/Utilities/GetLatestVersion")
      .reply(200, R"({"status":true,"isValidSession":true,"version":"1.0.0"})");
  tp::test::TempFolder folder;
  const ClientRun run = runClient("--backend-address " + server.url() + " --data-folder " + folder.path().string() +
                                  " --quit-after-seconds 2.5");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Screen :: LoginScene"), std::string::npos) << run.output;
  ASSERT_EQ(server.requests().size(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat((folder.path() / "prefs.db").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ClientProcessTest, AWindowWithoutADisplayIsOneClearLineAndExitOne) {
  tp::test::TempFolder folder;
  const ClientRun run = runClient(
      "--window true --software-renderer true --backend-address http://127.0.0.1:1"
      " --quit-after-seconds 2 --data-folder " +
          folder.path().string(),
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("cannot open the game window: cannot open a window: no display answered (DISPLAY=)"),
            std::string::npos)
      << run.output;
}

TEST(ClientProcessTest, BadSettingIsOneClearLine) {
  const ClientRun run = runClient("--backend-address ftp://x");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.output.find("backendAddress"), std::string::npos) << run.output;
}

}  // namespace
