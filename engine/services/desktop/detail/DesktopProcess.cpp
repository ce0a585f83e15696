/*
 * Starts other programs with fork and exec, after checking that the name is found on PATH. One way
 * detaches the program and waits only for a short-lived process in between; the other collects the
 * program's standard output through a pipe and then checks its exit status.
 */
#include "engine/services/desktop/detail/DesktopProcess.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace tp::engine::detail {
namespace {

// The pointers borrow from the strings, which must outlive the result. The closing null marks the
// end of the list for exec.
std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int waitFor(pid_t pid) {
  int status = 0;
  // A signal can interrupt the wait, which then starts again. A program killed by a signal gives
  // -1, so it cannot pass for exit code 0.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

bool launchDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty() || !onPath(arguments[0])) return false;
  auto argv = argvOf(arguments);
  // The child starts the program in a grandchild and ends at once, so the program is
  // adopted by init and never waits on us.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      const int devNull = open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
      }
      execvp(argv[0], argv.data());
      // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
      // the parent.
      _exit(127);
    }
    _exit(grandchild < 0 ? 1 : 0);
  }
  return waitFor(child) == 0;
}

std::optional<std::string> runForOutput(const std::vector<std::string>& arguments) {
  if (arguments.empty() || !onPath(arguments[0])) return std::nullopt;
  auto argv = argvOf(arguments);
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    // The copy made by dup2 is not close-on-exec, so the program keeps its output while the
    // original pipe ends close.
    dup2(pipeEnds[1], STDOUT_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // As long as the parent held this write end, read would never report the end of the output.
  close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeEnds[0]);
  // The wait comes after the reading, because a program that fills the pipe blocks until someone
  // empties it.
  if (waitFor(child) != 0) return std::nullopt;
  return output;
}

}  // namespace tp::engine::detail
