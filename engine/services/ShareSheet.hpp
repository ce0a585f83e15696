#pragma once

#include <string>

namespace tp::engine {

// The device's share sheet for a text.
// Thread safety: main thread only.
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  // Shares `text`, with the app `targetPackage` when not empty (e.g. "com.whatsapp"), else
  // through any app the player picks. False when the sheet could not open.
  virtual bool share(const std::string& text, const std::string& targetPackage) = 0;
};

}  // namespace tp::engine
