#pragma once
// The servers of the local game as child processes on loopback and free ports, as
// scripts/run.sh starts them: a game server with the table logic and quick computer players,
// a master server linked to it, and the reference back end. Stopped (and their exit codes
// checked by the caller) when the object goes.

#include "tests/e2e/ChildProcess.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace Velmora::test {

class LocalGame {
 public:
  // Starts all three in `folder` (logs, ports, database); ok() tells whether each came up.
  explicit LocalGame(const std::filesystem::path& folder);
  ~LocalGame();
  LocalGame(const LocalGame&) = delete;
  LocalGame& operator=(const LocalGame&) = delete;

  [[nodiscard]] bool ok() const { return gamePort > 0 && masterPort > 0 && backendPort > 0; }
  [[nodiscard]] std::string backendUrl() const { return "http://127.0.0.1:" + std::to_string(backendPort); }
  // The servers' logs, for a failure message.
  [[nodiscard]] std::string logs() const;
  // Stops the back end alone (a client then finds none); its exit code.
  int stopBackend();
  // Stops every server still running; true when each ended cleanly (exit code 0).
  bool stop();

  int gamePort = 0;
  int masterPort = 0;
  int backendPort = 0;

 private:
  int start(std::unique_ptr<Corvane::test::ChildProcess>& child, const char* program, const std::string& name,
            std::vector<std::string> arguments);

  std::filesystem::path folder_;
  std::unique_ptr<Corvane::test::ChildProcess> game_, master_, backend_;
};

}  // namespace Velmora::test
