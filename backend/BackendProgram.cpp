/*
 * Runs the back end as one process. runBackendProgram() loads the settings, blocks the stop
 * signals, opens the store and refuses to go on if its balances disagree with the ledger. It then
 * binds the port, builds the Backend and only after that starts serving, because the request
 * handlers reach the Backend through a pointer that is null until then. The main thread stays
 * behind as a one-second timer for periodic work and leaves when a stop signal arrives. The
 * helpers above it choose the data folder, keep the OTP key and write the port file.
 */
#include "backend/BackendProgram.hpp"

#include "backend/BackendSettings.hpp"
#include "backend/core/Crypto.hpp"
#include "backend/http/HttpServer.hpp"
#include "backend/service/Backend.hpp"
#include "backend/storage/SqliteStore.hpp"
#include "common/log/Logging.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spdlog/spdlog.h>

namespace tp::backend {

namespace fs = std::filesystem;

namespace {

fs::path defaultDataFolder() {
  // An XDG_DATA_HOME that is set but empty counts as unset. With no usable HOME either, the folder
  // ends up under the current directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "tavrel-paplu" / "backend";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "tavrel-paplu" / "backend";
}

// create_directories() leaves an existing folder's mode alone, so the permissions are set
// explicitly on each start. Only the last folder is narrowed to its owner; parents created on the
// way keep their default mode.
void makeOwnerOnlyFolder(const fs::path& folder) {
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
}

// The HMAC key of stored one-time passwords: from the settings, else from the key file
// beside the database, created once with 32 random bytes.
std::string otpPepper(const BackendSettings& settings, const fs::path& database) {
  // A pepper from the settings wins, and the key file is then neither read nor created.
  if (!settings.otpPepper.empty()) return settings.otpPepper;
  const fs::path keyFile = database.string() + ".key";
  {
    std::ifstream in(keyFile);
    std::string key;
    // Extraction drops the trailing newline. 64 characters is the hex form of 32 bytes; a file
    // holding anything else is not accepted as a key.
    if (in >> key && key.size() == 64) return key;
  }
  const std::string key = crypto::randomHex(32);
  // O_EXCL makes creation fail if the file already exists, so a key file with unexpected content
  // stops the start instead of being overwritten. Replacing the key would leave the stored HMACs
  // without a match. Mode 0600 applies from the moment the file exists.
  const int fd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create the key file " + keyFile.string());
  const std::string line = key + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written) throw std::runtime_error("cannot write the key file " + keyFile.string());
  return key;
}

// Writes beside the target and renames over it, so a process polling for the path sees the old
// file or the new one, not a half-written number.
void writePortFile(const std::string& path, int port) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << "\n";
    if (!out) throw std::runtime_error("cannot write the port file " + path);
  }
  fs::rename(temporary, path);
}

}  // namespace

int runBackendProgram(int argc, char** argv) {
  auto outcome = tp::settings::load<BackendSettings>("tp-backend", "Tavrel Paplu reference back end", argc, argv);
  // No settings with exit code 0 means the run ended as asked, so the text goes to standard
  // output; failures go to standard error.
  if (!outcome.settings) {
    (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << "\n";
    return outcome.exitCode;
  }
  const BackendSettings settings = std::move(*outcome.settings);
  // The dereference relies on validate() turning down level names that parseLevel() cannot read.
  tp::log::init("tp-backend", *tp::log::parseLevel(settings.logLevel));

  // Stop signals are taken by this thread only: block them before any worker starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit the signal mask of the thread that creates them. With both signals blocked
  // they stay pending until sigtimedwait() below collects them, instead of killing the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  // Each connection holds a descriptor: take all the system allows this process.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    // Raising the soft limit as far as the hard limit needs no privilege. The result is ignored:
    // if it fails, the process carries on with the old limit.
    files.rlim_cur = files.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &files);
  }

  try {
    const fs::path dataFolder = settings.dataFolder.empty() ? defaultDataFolder() : fs::path(settings.dataFolder);
    makeOwnerOnlyFolder(dataFolder);
    const fs::path database = settings.database.empty() ? dataFolder / "backend.sqlite" : fs::path(settings.database);
    // A bare file name has no parent path, and then there is no folder to create.
    if (database.has_parent_path()) fs::create_directories(database.parent_path());

    SqliteStore store(database.string(), settings.seed != "none");
    // Runs before the port is bound, so no request is served from balances that disagree with the
    // ledger.
    if (const auto mismatches = store.balanceMismatches(); !mismatches.empty()) {
      std::string users;
      for (UserId id : mismatches) users += (users.empty() ? "" : ", ") + std::to_string(id);
      spdlog::critical("balance cache differs from the ledger for users {}; refusing to start", users);
      return 1;
    }
    SystemWallClock clock;
    OutboxOtpSender otpSender((dataFolder / "otp-outbox.txt").string());
    // Filled in further down, because the Backend needs the public address, which may depend on
    // the bound port. It is declared before the server so that it is destroyed after it: the
    // server's handlers hold a reference to this pointer.
    std::unique_ptr<Backend> backend;
    http::ServerLimits limits;
    limits.workerThreads = settings.workerThreads;
    limits.maxConnections = settings.maxConnections;
    http::HttpServer server(
        limits,
        [&](http::Request& request, http::HttpServer::Respond respond) {
          backend->handle(request, std::move(respond));
        },
        [](std::string_view path) { return Backend::bodyLimit(path); },
        [&](int status) { return backend->errorAnswer(status); });
    // With port 0 the system picks a free port, so everything below uses the returned number, not
    // the setting.
    const std::uint16_t port = server.listen(settings.bindAddress, static_cast<std::uint16_t>(settings.port));
    const std::string publicAddress =
        settings.publicAddress.empty() ? "http://127.0.0.1:" + std::to_string(port) : settings.publicAddress;
    // Must stay between listen() and run(): it needs the bound port, and the handlers dereference
    // it as soon as requests are served.
    backend = std::make_unique<Backend>(settings, publicAddress, dataFolder, otpPepper(settings, database), store,
                                        clock, otpSender);
    server.run();
    // Written only after run(), so the file's appearance tells a waiting process that the server
    // has been started.
    if (!settings.portFile.empty()) writePortFile(settings.portFile, port);
    spdlog::info("back end listening on {}:{} (public address {}, schema {}, server API {})", settings.bindAddress,
                 port, publicAddress, SqliteStore::schemaVersion(), settings.serverSecret.empty() ? "off" : "on");

    const timespec tick{1, 0};
    int signal = -1;
    // Each pass waits up to one second. The counter starts at 0, so sweep() runs at once and then
    // every 3600 passes, roughly hourly. Time spent in the work itself is not counted.
    for (int seconds = 0; signal < 0; ++seconds) {
      if (seconds % 3600 == 0) backend->sweep();
      // Returns the signal number, or -1 when the second passes without one; only then are due
      // withdrawals paid and the loop repeated.
      signal = sigtimedwait(&stopSignals, nullptr, &tick);
      if (signal < 0) backend->payDueWithdrawals();
    }
    spdlog::info("stopping on signal {}", signal);
    server.stop();
    spdlog::info("stopped");
    return 0;
  } catch (const std::exception& e) {
    spdlog::critical("cannot start: {}", e.what());
    return 1;
  }
}

}  // namespace tp::backend
