#include "tests/snapshots/XvfbDisplay.hpp"

#include "tests/snapshots/XwdFile.hpp"
#include "tests/support/PollUntil.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace tp::test {

namespace fs = std::filesystem;

namespace {

std::string findProgram(const std::string& name) {
  std::stringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  std::string folder;
  while (std::getline(path, folder, ':')) {
    const fs::path candidate = fs::path(folder) / name;
    if (!folder.empty() && fs::exists(candidate)) return candidate.string();
  }
  return {};
}

// The process id an X server's lock file holds (written as decimal text), 0 while none is there.
int lockHolder(const fs::path& lock) {
  std::ifstream in(lock);
  int pid = 0;
  return in >> pid ? pid : 0;
}

}  // namespace

XvfbDisplay::~XvfbDisplay() {
  if (server_) server_->stop();
}

std::string XvfbDisplay::missingProgram() {
  for (const char* program : {"Xvfb", "xwd", "xdotool"}) {
    programs_[program] = findProgram(program);
    if (programs_[program].empty()) return program;
  }
  return {};
}

bool XvfbDisplay::start() {
  if (!missingProgram().empty()) return false;
  // Start the search at a number of this process's own, so tests started together (and other
  // programs' servers) rarely meet on one number; when they do, the next number is tried.
  const int first = 100 + static_cast<int>(getpid() % 500);
  for (int tried = 0; tried < 100; ++tried) {
    const int number = first + tried;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    const fs::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
    if (fs::exists(socket) || fs::exists(lock)) continue;
    const std::string display = ":" + std::to_string(number);
    const fs::path log = folder_ / ("xvfb-" + std::to_string(number) + ".log");
    auto server = std::make_unique<Corvane::test::ChildProcess>(
        programs_["Xvfb"],
        std::vector<std::string>{display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        log.string());
    // Without -noreset the server starts over whenever its last client leaves (each window
    // dump is one), and a client connecting just then is dropped: the program's window
    // then never opens on this display.
    // An X server takes a number by writing its process id into the number's lock file, then
    // opens the socket; one that finds the number held ends. The number is ours when the
    // lock file names our server, whichever server came first and however slowly each starts.
    int holder = 0;
    if (!waitFor(
            [&] {
              holder = lockHolder(lock);
              return holder > 0 && fs::exists(socket);
            },
            5.0))
      continue;
    if (holder != server->pid()) continue;
    server_ = std::move(server);
    setenv("DISPLAY", display.c_str(), 1);
    return true;
  }
  return false;
}

bool XvfbDisplay::waitFor(const std::function<bool()>& done, double seconds) {
  return pollUntil(
      done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }, seconds);
}

std::string XvfbDisplay::run(const std::string& program, const std::vector<std::string>& arguments) {
  Corvane::test::ChildProcess child(programs_[program], arguments, (folder_ / (program + ".log")).string());
  child.wait();
  return child.log();
}

tp::engine::PixelSurface XvfbDisplay::dumpWindow(const std::string& title) {
  const std::string dump = (folder_ / "window.xwd").string();
  fs::remove(dump);
  const std::string said = run("xwd", {"-silent", "-name", title, "-out", dump});
  tp::engine::PixelSurface shown =
      fs::exists(dump) && fs::file_size(dump) > 100 ? readXwd(dump) : tp::engine::PixelSurface();
  if (shown.empty()) lastDumpError_ = said;
  return shown;
}

void XvfbDisplay::click(const std::string& title, int x, int y) {
  const std::string found = run("xdotool", {"search", "--name", title});
  const std::string window = found.substr(0, found.find('\n'));
  run("xdotool", {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

}  // namespace tp::test
