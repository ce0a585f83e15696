/*
 * Sharing replaces the clipboard's text and reports success, whichever target app was asked for.
 */
#include "engine/services/desktop/DesktopShareSheet.hpp"

#include "engine/services/Clipboard.hpp"

#include <spdlog/spdlog.h>

namespace tp::engine {

bool DesktopShareSheet::share(const std::string& text, const std::string&) {
  clipboard_.setText(text);
  spdlog::info("share: the text is on the clipboard");
  return true;
}

}  // namespace tp::engine
