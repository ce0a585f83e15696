/*
 * Checks that an address is a web address, then starts xdg-open on it without waiting for the
 * page.
 */
#include "engine/services/desktop/DesktopUrlOpener.hpp"

#include "engine/services/desktop/detail/DesktopProcess.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>

namespace tp::engine {

bool DesktopUrlOpener::isWebAddress(const std::string& url) {
  std::string start = url.substr(0, 8);
  std::transform(start.begin(), start.end(), start.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool web = start.rfind("http://", 0) == 0 || start.rfind("https://", 0) == 0;
  // No spaces or control characters: an address, not a command line.
  return web && url.size() > 8 && std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' '; });
}

bool DesktopUrlOpener::openUrl(const std::string& url) {
  if (!isWebAddress(url)) {
    spdlog::warn("open address: refused a non-web address");
    return false;
  }
  // Success means only that the opener was started, not that the page loaded.
  if (!detail::launchDetached({"xdg-open", url})) {
    spdlog::warn("open address: no browser opener (xdg-open) on this desktop");
    return false;
  }
  return true;
}

}  // namespace tp::engine
