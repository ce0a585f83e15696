#pragma once
// One socket-server process from settings to exit: load the settings (help or one error line
// and the exit code when they do not hold), set up logging, the frame size and the run loop,
// start the server and write the port file, run until SIGINT/SIGTERM, stop cleanly.
// Thread safety: main thread only.

#include "apps/server_common/SocketServerSettings.hpp"

#include "net/server/ServerOptions.hpp"
#include "net/server/ServerRunLoop.hpp"

#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace Corvane::apps {

class ServerProgram {
 public:
  // Loads the program's settings; on help or a bad setting prints the text and returns
  // nothing, with the exit code in `exitCode`.
  template <class Settings>
  static std::optional<Settings> loadSettings(const char* program, const char* about, int argc, char** argv,
                                              int& exitCode) {
    auto outcome = tp::settings::load<Settings>(program, about, argc, argv);
    exitCode = outcome.exitCode;
    if (!outcome.settings) (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << "\n";
    return std::move(outcome.settings);
  }

  // Logging at the settings' level, the maximum frame size, and the run loop.
  ServerProgram(const std::string& program, const SocketServerSettings& settings);

  // Server options for this process: its loop and waker, bind address, workers, queue limit,
  // seat ticket key.
  [[nodiscard]] ServerOptions options();

  // The process's frame loop (the clock of every room's timers).
  [[nodiscard]] tp::engine::FrameLoop& loop() { return process_.loop(); }

  // Runs `start`, then writes the port file; logs and returns false when either fails.
  [[nodiscard]] bool start(const std::function<void()>& start);

  // Runs until a stop signal, then `stop`; returns the exit code (0).
  int runUntilSignal(const std::function<void()>& stop);

 private:
  SocketServerSettings settings_;
  ServerRunLoop process_;
};

}  // namespace Corvane::apps
