#pragma once

#include "engine/services/AudioService.hpp"
#include "engine/services/Clipboard.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/ImagePicker.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/services/NetworkInfo.hpp"
#include "engine/services/OrientationService.hpp"
#include "engine/services/PackageInstaller.hpp"
#include "engine/services/ShareSheet.hpp"
#include "engine/services/TamperReports.hpp"
#include "engine/services/UrlOpener.hpp"
#include "engine/services/Vibration.hpp"
#include "engine/services/VideoService.hpp"
#include "engine/services/WebViewService.hpp"

namespace tp::engine {

// Every platform service in one place, as the application reaches them. It does not own
// them: HeadlessServices (tests) and SystemServices (programs) own a full set and hand out
// this view. poll() is the services' per-frame work; the frame loop calls it once a frame.
// Thread safety: main thread only.
class Services {
 public:
  struct Parts {
    KeyValueStore& keyValueStore;
    HttpClient& http;
    NetworkInfo& network;
    AudioService& audio;
    Vibration& vibration;
    OrientationService& orientation;
    UrlOpener& urlOpener;
    Clipboard& clipboard;
    ShareSheet& shareSheet;
    ImagePicker& imagePicker;
    WebViewService& webViews;
    PackageInstaller& installer;
    VideoService& video;
    TamperReports& tamperReports;
  };

  explicit Services(Parts parts) : parts_(parts) {}

  [[nodiscard]] KeyValueStore& keyValueStore() const { return parts_.keyValueStore; }
  [[nodiscard]] HttpClient& http() const { return parts_.http; }
  [[nodiscard]] NetworkInfo& network() const { return parts_.network; }
  [[nodiscard]] AudioService& audio() const { return parts_.audio; }
  [[nodiscard]] Vibration& vibration() const { return parts_.vibration; }
  [[nodiscard]] OrientationService& orientation() const { return parts_.orientation; }
  [[nodiscard]] UrlOpener& urlOpener() const { return parts_.urlOpener; }
  [[nodiscard]] Clipboard& clipboard() const { return parts_.clipboard; }
  [[nodiscard]] ShareSheet& shareSheet() const { return parts_.shareSheet; }
  [[nodiscard]] ImagePicker& imagePicker() const { return parts_.imagePicker; }
  [[nodiscard]] WebViewService& webViews() const { return parts_.webViews; }
  [[nodiscard]] PackageInstaller& installer() const { return parts_.installer; }
  [[nodiscard]] VideoService& video() const { return parts_.video; }
  [[nodiscard]] TamperReports& tamperReports() const { return parts_.tamperReports; }

  // HTTP transfers and video playback move on; their results and callbacks arrive here.
  void poll() const {
    parts_.http.poll();
    parts_.video.poll();
  }

 private:
  Parts parts_;
};

}  // namespace tp::engine
