/*
 * Picks the data folder from the environment, taking the first variable that is set and not empty.
 */
#include "engine/services/system/UserDataFolder.hpp"

#include <cstdlib>
#include <filesystem>

namespace tp::engine {

std::string userDataFolder(const std::string& appName) {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return (std::filesystem::path(data) / appName).string();
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return (std::filesystem::path(home) / ".local" / "share" / appName).string();
  }
  // Relative, so the result depends on the process's working directory.
  return (std::filesystem::path(".") / appName).string();
}

}  // namespace tp::engine
