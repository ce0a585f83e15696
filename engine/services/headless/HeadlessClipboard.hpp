#pragma once

#include "engine/services/Clipboard.hpp"

namespace tp::engine {

// A clipboard held in memory.
// Thread safety: main thread only.
class HeadlessClipboard final : public Clipboard {
 public:
  void setText(const std::string& text) override { text_ = text; }
  [[nodiscard]] std::string text() const override { return text_; }

 private:
  std::string text_;
};

}  // namespace tp::engine
