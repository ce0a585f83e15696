#pragma once
// A program started for a test: its output goes to a log file; it is asked to stop with
// SIGTERM (or killed) and its exit code is collected.

#include <filesystem>
#include <string>
#include <vector>

namespace Corvane::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& logPath);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // SIGTERM, then the exit code (-1 when it did not end within 10 s and was killed).
  int stop();
  // Waits for the program to end by itself; its exit code, or -1 (and killed) after
  // `maxSeconds`. A program that runs a game gives it its own time limit and waits past it.
  int wait(double maxSeconds = 10.0);
  // SIGKILL, no clean-up in the child.
  void kill();
  [[nodiscard]] bool running() const { return pid_ > 0; }
  // Its process id until its exit code is collected, then -1.
  [[nodiscard]] int pid() const { return pid_; }
  [[nodiscard]] std::string log() const;
  [[nodiscard]] const std::string& logPath() const { return logPath_; }

 private:
  int pid_ = -1;
  std::string logPath_;
};

// The port a server program wrote to `file` (its --port-file) once it listens; 0 after 15 s
// without one.
int readPortFile(const std::filesystem::path& file);

}  // namespace Corvane::test
