#pragma once

#include "engine/services/Services.hpp"
#include "engine/services/TimeSource.hpp"
#include "engine/services/desktop/DesktopClipboard.hpp"
#include "engine/services/desktop/DesktopImagePicker.hpp"
#include "engine/services/desktop/DesktopShareSheet.hpp"
#include "engine/services/desktop/DesktopUrlOpener.hpp"
#include "engine/services/desktop/DesktopWebViews.hpp"
#include "engine/services/desktop/SdlAudio.hpp"
#include "engine/services/headless/HeadlessAudio.hpp"
#include "engine/services/headless/HeadlessOrientation.hpp"
#include "engine/services/headless/HeadlessPackageInstaller.hpp"
#include "engine/services/headless/HeadlessTamperReports.hpp"
#include "engine/services/headless/HeadlessVibration.hpp"
#include "engine/services/headless/HeadlessVideo.hpp"
#include "engine/services/system/CurlHttpClient.hpp"
#include "engine/services/system/SqliteKeyValueStore.hpp"
#include "engine/services/system/SystemNetworkInfo.hpp"

#include <memory>
#include <string>

namespace tp::engine {

// The service set of the desktop program: the system set's store, HTTP and network, with the
// desktop's devices.
//
// Implements:
// - [x] audio through SDL2_mixer (silent, recorded audio when there is no sound device)
// - [x] open address and web view in the system browser (web addresses only)
// - [x] clipboard (SDL), share as copy to the clipboard, image picker (zenity)
// - [ ] vibration, package installer, video playback: a desktop has none of these; the
//       headless back ends stand in (they record, play nothing)
// - [ ] screen orientation: the window keeps its shape; the headless orientation records
// Thread safety: main thread only.
class DesktopServices {
 public:
  // Throws std::runtime_error when the store cannot be opened or made.
  DesktopServices(TimeSource now, const std::string& dataFolder, SdlAudio::ClipSource clips);
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  [[nodiscard]] Services& services() { return *services_; }
  // The desktop devices' per-frame work (picks answered); Services::poll does the rest.
  void poll() { imagePicker_.poll(); }
  [[nodiscard]] bool hasSound() const { return sdlAudio_ != nullptr; }

 private:
  std::unique_ptr<SqliteKeyValueStore> keyValueStore_;
  CurlHttpClient http_;
  SystemNetworkInfo network_;
  std::unique_ptr<SdlAudio> sdlAudio_;
  HeadlessAudio silentAudio_;
  HeadlessVibration vibration_;
  HeadlessOrientation orientation_;
  DesktopUrlOpener urlOpener_;
  DesktopClipboard clipboard_;
  DesktopShareSheet shareSheet_{clipboard_};
  DesktopImagePicker imagePicker_;
  DesktopWebViews webViews_{urlOpener_};
  HeadlessPackageInstaller installer_;
  HeadlessVideo video_;
  HeadlessTamperReports tamperReports_;
  std::unique_ptr<Services> services_;
};

}  // namespace tp::engine
