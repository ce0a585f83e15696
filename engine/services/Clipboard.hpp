#pragma once

#include <string>

namespace tp::engine {

// The device's text clipboard.
// Thread safety: main thread only.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const std::string& text) = 0;
  [[nodiscard]] virtual std::string text() const = 0;
};

}  // namespace tp::engine
