#pragma once
// A game server and a master server linked to it, started as real programs on free loopback
// ports for end-to-end tests. The test owns both and stops them (master first).
// Thread safety: the test's thread.

#include "tests/e2e/ChildProcess.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Corvane::test {

struct LinkedServers {
  std::unique_ptr<ChildProcess> game;
  std::unique_ptr<ChildProcess> master;
  int gamePort = 0;    // 0: the game server did not come up (and no master was started)
  int masterPort = 0;  // 0: the master did not come up (or its link to the game server never registered)
};

// Writes `folder`/servers.json (owner-only) with the link secret, starts the game server with
// `gameArguments` after the settings, port and bind address, then a master linked to it, and
// returns once the master's link has registered on the game server, so a room search is placed
// at once rather than held for the link. Port files and logs (gs.*, ms.*) go to `folder`.
LinkedServers startLinkedServers(const std::string& gameProgram, const std::string& masterProgram,
                                 const std::filesystem::path& folder, const std::string& linkSecret,
                                 const std::vector<std::string>& gameArguments);

}  // namespace Corvane::test
