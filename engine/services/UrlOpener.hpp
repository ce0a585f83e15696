#pragma once

#include <string>

namespace tp::engine {

// Hands an address to the device (browser, payment app, messaging app).
// Thread safety: main thread only.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False when the device could not open it.
  virtual bool openUrl(const std::string& url) = 0;
};

}  // namespace tp::engine
