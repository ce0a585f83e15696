/*
 * Launches the program on a settings file and learns its port from a file the program writes. The
 * constructor prepares the folder and settings once and leaves the launch to restart, so first and
 * later starts take the same path. restart returns only when a port has been read and throws after
 * 15 seconds without one.
 */
#include "tests/backend/BackendProcess.hpp"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tp::backend::test {

namespace fs = std::filesystem;

BackendProcess::BackendProcess(const fs::path& folder, std::vector<std::string> extraArguments)
    : folder_(folder), extra_(std::move(extraArguments)) {
  fs::create_directories(folder_);
  const fs::path config = folder_ / "backend.json";
  {
    std::ofstream out(config);
    out << R"({"serverSecret":")" << kProcessServerSecret << R"(","adminSecret":")" << kProcessAdminSecret << "\"}\n";
  }
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  restart();
}

BackendProcess::~BackendProcess() = default;

void BackendProcess::restart(bool samePort) {
  const fs::path portFile = folder_ / "backend.port";
  // A port file left by the last run would otherwise be read below as the new port.
  fs::remove(portFile);
  // port_ still holds the previous port here, so it must not be set to 0 before this list is
  // built.
  std::vector<std::string> arguments{"--config",      (folder_ / "backend.json").string(),
                                     "--port",        samePort ? std::to_string(port_) : std::string("0"),
                                     "--port-file",   portFile.string(),
                                     "--data-folder", (folder_ / "data").string()};
  arguments.insert(arguments.end(), extra_.begin(), extra_.end());
  // The new process object is made before the assignment destroys the old one, so stop() or kill()
  // belongs before a restart. Each start has its own log, backend-1.log, then backend-2.log.
  process_ = std::make_unique<Corvane::test::ChildProcess>(
      TP_BACKEND_PROGRAM, arguments, (folder_ / ("backend-" + std::to_string(++starts_) + ".log")).string());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  port_ = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(portFile);
    // A missing or still empty file fails this read, and the loop tries again.
    if (in >> port_ && port_ > 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // polling the port file of a starting process
  }
  throw std::runtime_error("tp-backend did not start: " + process_->log());
}

std::string BackendProcess::lastCode(const std::string& mobile) const {
  std::ifstream in(folder_ / "data" / "otp-outbox.txt");
  std::string line;
  std::string code;
  // Reads on to the end so that the newest code for the number wins; lines with fewer than three
  // tab-separated fields are skipped.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string stamp, number, value;
    if (std::getline(fields, stamp, '\t') && std::getline(fields, number, '\t') && std::getline(fields, value) &&
        number == mobile)
      code = value;
  }
  return code;
}

}  // namespace tp::backend::test
