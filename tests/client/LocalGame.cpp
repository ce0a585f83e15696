/*
 * Brings up a back end, a game server and a master server as child processes on loopback, and ends
 * them again. The constructor writes their settings files into one folder and then starts them in
 * that order, because the game server is given the back end's URL and the master server the game
 * server's address. start() learns each port from a file the child writes. A port left at 0 marks
 * a program that did not come up, and the constructor then stops early, so ok() is false.
 */
#include "tests/client/LocalGame.hpp"

#include "tests/support/PollUntil.hpp"

#include <chrono>
#include <fstream>
#include <thread>

namespace Velmora::test {

using Corvane::test::ChildProcess;
namespace fs = std::filesystem;

namespace {
// Seconds a table waits for more players before computer players fill it.
constexpr int kRoomWaitSeconds = 1;

// An owner-only settings file (secrets go in files, never on a command line).
fs::path writeSettings(const fs::path& path, const std::string& json) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before its mode changes and before a child reads it.
  std::ofstream(path) << json;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  return path;
}

}  // namespace

LocalGame::LocalGame(const fs::path& folder, const LocalGameOptions& options) : folder_(folder) {
  const std::string secret = serverSecret();
  // The raw string ends with the value's opening quote. The secret is pasted in without escaping,
  // so it must hold no quote or backslash.
  const fs::path backendSettings = writeSettings(folder / "backend.json", R"({"serverSecret": ")" + secret + "\"}");
  const fs::path gameSettings =
      writeSettings(folder / "game.json",
                    R"({"linkSecret": "local-game-test-link-secret-42", "backendServerSecret": ")" + secret + "\"}");
  const fs::path masterSettings =
      writeSettings(folder / "master.json", R"({"linkSecret": "local-game-test-link-secret-42"})");
  // This assigns the whole list, so it has to come before the key flags are appended below.
  if (!options.logLevel.empty()) sharedFlags_ = {"--log-level", options.logLevel};
  std::vector<std::string> serverTicketFlags;
  if (options.requireTickets) {
    keyHex_ = "5eed7ac4e7000000000000000000000000000000000000000000000000c0ffee";
    const fs::path keyFile = writeSettings(folder / "seat-ticket.key", keyHex_);
    sharedFlags_.insert(sharedFlags_.end(), {"--seat-ticket-key-file", keyFile.string()});
    // Kept apart from sharedFlags_ because only the game and master servers get this flag; the
    // back end gets just the key file.
    serverTicketFlags = {"--require-tickets", "true"};
  }
  // The back end first: the table server checks identities and takes players' names from it.
  // Clients keep their configured master-server address (--use-local-ip), so the back end
  // needs none. The room search's wait for other players before computer players take the
  // free seats (the stored default is 10 s) goes to the client with the latest version and
  // from it to the table.
  backendPort = start(backend_, TP_BACKEND_PATH, "backend",
                      {"--config", backendSettings.string(), "--database", (folder / "backend.sqlite").string(),
                       "--data-folder", (folder / "backend").string(), "--latest-version", "1.0.0", "--room-wait-time",
                       std::to_string(kRoomWaitSeconds)});
  if (backendPort == 0) return;
  std::vector<std::string> gameFlags{"--config",
                                     gameSettings.string(),
                                     "--backend-url",
                                     backendUrl(),
                                     "--audit-log-path",
                                     (folder / "audit.log").string(),
                                     "--settlement-journal-path",
                                     (folder / "settlement.db").string(),
                                     "--turn-seconds",  // room for a slow deal animation on a busy machine
                                     "20",
                                     "--alert-clock-seconds",
                                     "3",
                                     "--prepare-seconds",
                                     "0.2",
                                     "--result-pause-seconds",
                                     "0.2",
                                     "--bot-think-min-seconds",
                                     "0.01",
                                     "--bot-think-max-seconds",
                                     "0.03",
                                     "--bot-first-drop-points",
                                     "0"};
  gameFlags.insert(gameFlags.end(), serverTicketFlags.begin(), serverTicketFlags.end());
  gamePort = start(game_, TP_GAME_SERVER_PATH, "game", gameFlags);
  if (gamePort == 0) return;
  std::vector<std::string> masterFlags{"--config", masterSettings.string(), "--game-server",
                                       "127.0.0.1:" + std::to_string(gamePort)};
  masterFlags.insert(masterFlags.end(), serverTicketFlags.begin(), serverTicketFlags.end());
  masterPort = start(master_, TP_MASTER_SERVER_PATH, "master", masterFlags);
}

// The result is dropped here. A test that wants the exit codes calls stop() first, after which the
// pointers are empty and this does nothing.
LocalGame::~LocalGame() { stop(); }

// Port 0 lets the system pick a free port, which the child reports in <name>.port. The folder must
// hold no such file from an earlier run, as the first poll would take its number. Returns 0 when
// nothing arrives within 15 s.
int LocalGame::start(std::unique_ptr<ChildProcess>& child, const char* program, const std::string& name,
                     std::vector<std::string> arguments) {
  const fs::path portFile = folder_ / (name + ".port");
  arguments.insert(arguments.end(), {"--port", "0", "--bind-address", "127.0.0.1", "--port-file", portFile.string()});
  arguments.insert(arguments.end(), sharedFlags_.begin(), sharedFlags_.end());
  // Stored before the wait, so logs() can show the output of a child that never reports a port.
  child = std::make_unique<ChildProcess>(program, arguments, (folder_ / (name + ".log")).string());
  int port = 0;
  tp::test::pollUntil(
      [&] {
        std::ifstream in(portFile);
        return static_cast<bool>(in >> port) && port > 0;
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }, 15.0);
  return port;
}

// A server already stopped has an empty pointer and adds nothing, so fetch the logs before calling
// stop().
std::string LocalGame::logs() const {
  std::string all;
  for (const auto* child : {&game_, &master_, &backend_}) {
    if (*child) all += (*child)->log() + "\n";
  }
  return all;
}

// Gives -1 when no back end is running. backendPort keeps its number, so backendUrl() still names
// the address where nothing listens any more.
int LocalGame::stopBackend() {
  const int code = backend_ ? backend_->stop() : -1;
  backend_.reset();
  return code;
}

bool LocalGame::stop() {
  bool clean = true;
  for (auto* child : {&backend_, &master_, &game_}) {
    // stop() stands left of && so that it runs even when clean is already false; the other way
    // round, one bad exit code would leave the next servers without their SIGTERM.
    if (*child) clean = (*child)->stop() == 0 && clean;
    child->reset();
  }
  return clean;
}

}  // namespace Velmora::test
