#pragma once
// An X server of its own for a window test: Xvfb on the first free display number (DISPLAY is
// set for the programs the test starts), window dumps through xwd and clicks through xdotool.

#include "engine/render/PixelSurface.hpp"
#include "tests/e2e/ChildProcess.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tp::test {

class XvfbDisplay {
 public:
  explicit XvfbDisplay(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // The first of Xvfb, xwd and xdotool that is not installed, or "".
  [[nodiscard]] std::string missingProgram();
  // Starts Xvfb; false when no display number was free or it did not come up.
  bool start();

  // The window with this title as it is on the screen (empty when there is none yet).
  [[nodiscard]] tp::engine::PixelSurface dumpWindow(const std::string& title);
  // What xwd printed the last time dumpWindow came back empty.
  [[nodiscard]] const std::string& lastDumpError() const { return lastDumpError_; }
  // A left click at (x, y) pixels from the window's top-left corner.
  void click(const std::string& title, int x, int y);
  // Polls another process's work (the window) in steps of 50 ms, up to `seconds`.
  static bool waitFor(const std::function<bool()>& done, double seconds);

 private:
  std::string run(const std::string& program, const std::vector<std::string>& arguments);

  std::filesystem::path folder_;
  std::map<std::string, std::string> programs_;
  std::unique_ptr<Corvane::test::ChildProcess> server_;
  std::string lastDumpError_;
};

}  // namespace tp::test
