/*
 * Builds each desktop back end, chooses between real and silent audio, and publishes the result as
 * one Services view.
 */
#include "engine/services/desktop/DesktopServices.hpp"

#include <spdlog/spdlog.h>

#include <filesystem>

namespace tp::engine {

DesktopServices::DesktopServices(TimeSource now, const std::string& dataFolder, SdlAudio::ClipSource clips)
    : keyValueStore_(SqliteKeyValueStore::openOrReplace((std::filesystem::path(dataFolder) / "prefs.db").string())),
      http_(now),
      silentAudio_(now),
      video_(now) {
  // A sound device that fails to open costs only the sound, while a store failure above ends
  // construction.
  try {
    sdlAudio_ = std::make_unique<SdlAudio>(std::move(clips));
  } catch (const std::exception& e) {
    spdlog::warn("sound is off: {}", e.what());
  }
  AudioService& audio = sdlAudio_ ? static_cast<AudioService&>(*sdlAudio_) : silentAudio_;
  // Services holds references to these members, so it is built after them and, being declared
  // last, destroyed first.
  services_ = std::make_unique<Services>(Services::Parts{*keyValueStore_, http_, network_, audio, vibration_,
                                                         orientation_, urlOpener_, clipboard_, shareSheet_,
                                                         imagePicker_, webViews_, installer_, video_, tamperReports_});
}

}  // namespace tp::engine
