#pragma once

#include "engine/services/Clipboard.hpp"

namespace tp::engine {

// The desktop clipboard through SDL (needs the window's video subsystem; without it the text
// is kept in the process only).
// Thread safety: main thread only.
class DesktopClipboard final : public Clipboard {
 public:
  void setText(const std::string& text) override;
  [[nodiscard]] std::string text() const override;

 private:
  std::string local_;
};

}  // namespace tp::engine
