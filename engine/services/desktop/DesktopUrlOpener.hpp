#pragma once

#include "engine/services/UrlOpener.hpp"

namespace tp::engine {

// Opens addresses in the desktop's browser (xdg-open). Only http and https addresses are
// handed on: anything else (file:, a program's own scheme) is refused with a log line, so a
// link from the back end cannot open a local file or start a program.
// Thread safety: main thread only.
class DesktopUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const std::string& url) override;
  [[nodiscard]] static bool isWebAddress(const std::string& url);
};

}  // namespace tp::engine
