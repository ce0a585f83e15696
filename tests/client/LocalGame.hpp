#pragma once
// The servers of the local game as child processes on loopback and free ports, as
// scripts/run.sh starts them: the reference back end, a game server with the table logic and
// quick computer players that takes players' identities and names from the back end, and a
// master server linked to it. Stopped (and their exit codes checked by the caller) when the
// object goes.

#include "tests/e2e/ChildProcess.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace Velmora::test {

// How the three run beyond the defaults of scripts/run.sh.
struct LocalGameOptions {
  bool requireTickets = false;  // a seat ticket key for all three, and the servers require tickets
  std::string logLevel;         // "" = each program's default
};

class LocalGame {
 public:
  // Starts all three in `folder` (logs, ports, database); ok() tells whether each came up.
  explicit LocalGame(const std::filesystem::path& folder, const LocalGameOptions& options = {});
  ~LocalGame();
  LocalGame(const LocalGame&) = delete;
  LocalGame& operator=(const LocalGame&) = delete;

  [[nodiscard]] bool ok() const { return gamePort > 0 && masterPort > 0 && backendPort > 0; }
  [[nodiscard]] std::string backendUrl() const { return "http://127.0.0.1:" + std::to_string(backendPort); }
  // The servers' logs, for a failure message.
  [[nodiscard]] std::string logs() const;
  // The secret of the back end's table-server API, shared by the back end and the game server.
  [[nodiscard]] static const char* serverSecret() { return "local-game-test-server-secret-7"; }
  // The seat ticket key (hex) when tickets are required, else "".
  [[nodiscard]] const std::string& seatTicketKeyHex() const { return keyHex_; }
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
  std::vector<std::string> sharedFlags_;  // given to every program
  std::string keyHex_;
  std::unique_ptr<Corvane::test::ChildProcess> game_, master_, backend_;
};

}  // namespace Velmora::test
