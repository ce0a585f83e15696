/*
 * Starts a game server and then a master server as child processes and returns once the master's
 * link has registered. The order is fixed, because the master's command line needs the port the
 * game server wrote to its port file. A server that does not come up shows as port 0 in the
 * result, so callers check both ports first.
 */
#include "tests/e2e/LinkedServers.hpp"

#include "tests/support/PollUntil.hpp"

#include <chrono>
#include <fstream>
#include <thread>

namespace Corvane::test {

namespace fs = std::filesystem;

LinkedServers startLinkedServers(const std::string& gameProgram, const std::string& masterProgram,
                                 const fs::path& folder, const std::string& linkSecret,
                                 const std::vector<std::string>& gameArguments) {
  const fs::path settings = folder / "servers.json";
  {
    std::ofstream out(settings);
    out << R"({"linkSecret": ")" << linkSecret << R"("})";
  }
  // The block above has closed the stream, so the whole text is in the file before a server reads
  // it.
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
  LinkedServers servers;
  std::vector<std::string> arguments{
      "--config",       settings.string(), "--port",      "0",    "--port-file", (folder / "gs.port").string(),
      "--bind-address", "127.0.0.1",       "--log-level", "debug"};  // debug names each registration
  arguments.insert(arguments.end(), gameArguments.begin(), gameArguments.end());
  servers.game = std::make_unique<ChildProcess>(gameProgram, arguments, (folder / "gs.log").string());
  servers.gamePort = readPortFile(folder / "gs.port");
  // The master stays null here and masterPort stays 0.
  if (servers.gamePort == 0) return servers;
  servers.master = std::make_unique<ChildProcess>(
      masterProgram,
      std::vector<std::string>{"--config", settings.string(), "--port", "0", "--port-file",
                               (folder / "ms.port").string(), "--bind-address", "127.0.0.1", "--game-server",
                               "127.0.0.1:" + std::to_string(servers.gamePort)},
      (folder / "ms.log").string());
  servers.masterPort = readPortFile(folder / "ms.port");
  // The game server names every registration; the master's link registers with a "GS-" id.
  const bool linked =
      servers.masterPort > 0 &&
      tp::test::pollUntil(
          [&] { return servers.game->log().find("Player Added with ID :: GS-") != std::string::npos; },
          [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); },  // polling another process's log
          15.0);
  // A master that runs without a registered link is reported like one that never started, but its
  // process stays owned by the result, so its log can still be read.
  if (!linked) servers.masterPort = 0;
  return servers;
}

}  // namespace Corvane::test
