#pragma once

#include "engine/core/Event.hpp"

#include <string>
#include <utility>

namespace tp::engine {

// The application as the platform sees it: version, data folder, background switch, quitting,
// and the pause/resume/quit notifications the platform back end raises.
// Thread safety: main thread only.
class Application {
 public:
  Application() = default;
  Application(std::string version, std::string persistentDataPath)
      : version_(std::move(version)), persistentDataPath_(std::move(persistentDataPath)) {}

  [[nodiscard]] const std::string& version() const { return version_; }
  void setVersion(std::string version) { version_ = std::move(version); }
  // Folder for files that outlive the process (key-value store, downloads).
  [[nodiscard]] const std::string& persistentDataPath() const { return persistentDataPath_; }
  void setPersistentDataPath(std::string path) { persistentDataPath_ = std::move(path); }

  [[nodiscard]] bool runInBackground() const { return runInBackground_; }
  void setRunInBackground(bool run) { runInBackground_ = run; }
  [[nodiscard]] bool paused() const { return paused_; }

  // Asks the program to end: raises onQuit once; the run loop stops after the current frame.
  void quit();
  [[nodiscard]] bool quitRequested() const { return quitRequested_; }

  // Raised by the platform back end (or a test) when the app goes to or comes from the
  // background; repeated notifications of the same state are dropped.
  void notifyPause(bool paused);

  Event<bool> onPause;  // true: paused, false: resumed
  Event<> onQuit;

 private:
  std::string version_ = "0.0.0";
  std::string persistentDataPath_ = ".";
  bool runInBackground_ = false;
  bool paused_ = false;
  bool quitRequested_ = false;
};

}  // namespace tp::engine
