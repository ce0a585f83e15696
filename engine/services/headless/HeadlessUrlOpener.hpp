#pragma once

#include "engine/services/UrlOpener.hpp"

#include <vector>

namespace tp::engine {

// Records every address it is asked to open; setFails(true) makes it report failure.
// Thread safety: main thread only.
class HeadlessUrlOpener final : public UrlOpener {
 public:
  bool openUrl(const std::string& url) override {
    opened_.push_back(url);
    return !fails_;
  }
  [[nodiscard]] const std::vector<std::string>& opened() const { return opened_; }
  void setFails(bool fails) { fails_ = fails; }

 private:
  std::vector<std::string> opened_;
  bool fails_ = false;
};

}  // namespace tp::engine
