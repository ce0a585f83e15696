#pragma once

#include "engine/services/Services.hpp"
#include "engine/services/TimeSource.hpp"
#include "engine/services/headless/HeadlessAudio.hpp"
#include "engine/services/headless/HeadlessClipboard.hpp"
#include "engine/services/headless/HeadlessImagePicker.hpp"
#include "engine/services/headless/HeadlessNetworkInfo.hpp"
#include "engine/services/headless/HeadlessOrientation.hpp"
#include "engine/services/headless/HeadlessPackageInstaller.hpp"
#include "engine/services/headless/HeadlessShareSheet.hpp"
#include "engine/services/headless/HeadlessTamperReports.hpp"
#include "engine/services/headless/HeadlessUrlOpener.hpp"
#include "engine/services/headless/HeadlessVibration.hpp"
#include "engine/services/headless/HeadlessVideo.hpp"
#include "engine/services/headless/HeadlessWebViews.hpp"
#include "engine/services/headless/MemoryKeyValueStore.hpp"
#include "engine/services/system/CurlHttpClient.hpp"

namespace tp::engine {

// The service set for tests: every service deterministic and open to scripting through the
// public members, on the given (virtual) time source. HTTP is the real client, since tests
// talk to a real loopback server; its time-outs run on the same time source.
// Thread safety: main thread only.
class HeadlessServices {
 public:
  explicit HeadlessServices(TimeSource now);
  HeadlessServices(const HeadlessServices&) = delete;
  HeadlessServices& operator=(const HeadlessServices&) = delete;

  MemoryKeyValueStore keyValueStore;
  CurlHttpClient http;
  HeadlessNetworkInfo network;
  HeadlessAudio audio;
  HeadlessVibration vibration;
  HeadlessOrientation orientation;
  HeadlessUrlOpener urlOpener;
  HeadlessClipboard clipboard;
  HeadlessShareSheet shareSheet;
  HeadlessImagePicker imagePicker;
  HeadlessWebViews webViews;
  HeadlessPackageInstaller installer;
  HeadlessVideo video;
  HeadlessTamperReports tamperReports;

  // The application's view of this set.
  [[nodiscard]] Services& services() { return services_; }

 private:
  Services services_;
};

}  // namespace tp::engine
