#pragma once

#include "engine/services/Services.hpp"
#include "engine/services/TimeSource.hpp"
#include "engine/services/headless/HeadlessAudio.hpp"
#include "engine/services/headless/HeadlessClipboard.hpp"
#include "engine/services/headless/HeadlessImagePicker.hpp"
#include "engine/services/headless/HeadlessOrientation.hpp"
#include "engine/services/headless/HeadlessPackageInstaller.hpp"
#include "engine/services/headless/HeadlessShareSheet.hpp"
#include "engine/services/headless/HeadlessTamperReports.hpp"
#include "engine/services/headless/HeadlessUrlOpener.hpp"
#include "engine/services/headless/HeadlessVibration.hpp"
#include "engine/services/headless/HeadlessVideo.hpp"
#include "engine/services/headless/HeadlessWebViews.hpp"
#include "engine/services/system/CurlHttpClient.hpp"
#include "engine/services/system/SqliteKeyValueStore.hpp"
#include "engine/services/system/SystemNetworkInfo.hpp"

#include <memory>
#include <string>

namespace tp::engine {

// The service set for programs: the key-value store on disk ("prefs.db" in `dataFolder`),
// real HTTP, and reachability and addresses from the operating system. The devices (audio,
// vibration, orientation, web view, picker, share, clipboard, installer, video) are headless
// until a desktop back end provides them. A desktop has no tamper detector, so tamper reports
// come from the in-process reporter, which never reports by itself.
// Thread safety: main thread only.
class SystemServices {
 public:
  // Throws std::runtime_error when the store cannot be opened or made.
  SystemServices(TimeSource now, const std::string& dataFolder);
  SystemServices(const SystemServices&) = delete;
  SystemServices& operator=(const SystemServices&) = delete;

  [[nodiscard]] Services& services() { return services_; }

 private:
  std::unique_ptr<SqliteKeyValueStore> keyValueStore_;
  CurlHttpClient http_;
  SystemNetworkInfo network_;
  HeadlessAudio audio_;
  HeadlessVibration vibration_;
  HeadlessOrientation orientation_;
  HeadlessUrlOpener urlOpener_;
  HeadlessClipboard clipboard_;
  HeadlessShareSheet shareSheet_;
  HeadlessImagePicker imagePicker_;
  HeadlessWebViews webViews_;
  HeadlessPackageInstaller installer_;
  HeadlessVideo video_;
  HeadlessTamperReports tamperReports_;
  Services services_;
};

}  // namespace tp::engine
