/*
 * Hands one time source to the HTTP client, audio and video, then builds the application's view
 * from the members.
 */
#include "engine/services/headless/HeadlessServices.hpp"

namespace tp::engine {

HeadlessServices::HeadlessServices(TimeSource now)
    : http(now),
      audio(now),
      video(now),
      services_({keyValueStore, http, network, audio, vibration, orientation, urlOpener, clipboard, shareSheet,
                 imagePicker, webViews, installer, video, tamperReports}) {}

}  // namespace tp::engine
