#pragma once

#include "engine/services/ShareSheet.hpp"

#include <vector>

namespace tp::engine {

// Records every share; setFails(true) makes it report failure.
// Thread safety: main thread only.
class HeadlessShareSheet final : public ShareSheet {
 public:
  struct Share {
    std::string text;
    std::string targetPackage;
  };
  bool share(const std::string& text, const std::string& targetPackage) override {
    shares_.push_back({text, targetPackage});
    return !fails_;
  }
  [[nodiscard]] const std::vector<Share>& shares() const { return shares_; }
  void setFails(bool fails) { fails_ = fails; }

 private:
  std::vector<Share> shares_;
  bool fails_ = false;
};

}  // namespace tp::engine
