/*
 * Builds the services and binds them into one set, with the time source shared by HTTP, audio and
 * video.
 */
#include "engine/services/system/SystemServices.hpp"

#include <filesystem>

namespace tp::engine {

// Members initialise in declaration order, so services_, declared last, finds the others built.
SystemServices::SystemServices(TimeSource now, const std::string& dataFolder)
    : keyValueStore_(SqliteKeyValueStore::openOrReplace((std::filesystem::path(dataFolder) / "prefs.db").string())),
      http_(now),
      audio_(now),
      video_(now),
      services_({*keyValueStore_, http_, network_, audio_, vibration_, orientation_, urlOpener_, clipboard_,
                 shareSheet_, imagePicker_, webViews_, installer_, video_, tamperReports_}) {}

}  // namespace tp::engine
