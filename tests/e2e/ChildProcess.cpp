/*
 * Runs a program as a child with its output in a log file, then ends it and collects its exit
 * code. pid_ is the state the methods share: above 0 while the child has yet to be collected, -1
 * afterwards, when stopping or waiting again does nothing. stop() asks with SIGTERM and wait()
 * falls back to kill() when time runs out.
 */
#include "tests/e2e/ChildProcess.hpp"

#include "tests/support/PollUntil.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace Corvane::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& logPath)
    : logPath_(logPath) {
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, so it must be complete before this loop and stay
  // alive until the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error is copied from descriptor 1 after that was opened on the log, so both streams
  // share one file position.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  // The error comes back as the return value, and program must be a path, since PATH is not
  // searched.
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) kill();
}

int ChildProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  return wait();
}

// Returns the exit code, or -1 when there is no child, a signal ended it or the time ran out.
int ChildProcess::wait(double maxSeconds) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once collected, the number may be given to another process, so it must not be signalled
      // again.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling its exit
  }
  kill();
  return -1;
}

void ChildProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  // SIGKILL cannot be caught, so this blocking wait ends and no zombie is left.
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string ChildProcess::log() const {
  std::ifstream in(logPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int readPortFile(const std::filesystem::path& file) {
  int port = 0;
  const bool written = tp::test::pollUntil(
      [&] {
        std::ifstream in(file);
        return static_cast<bool>(in >> port) && port > 0;
      },
      [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); },  // another process writes the file
      15.0);
  return written ? port : 0;
}

}  // namespace Corvane::test
