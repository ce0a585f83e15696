#pragma once

#include "engine/services/PackageInstaller.hpp"

#include <vector>

namespace tp::engine {

// Records every install request; setFails(true) makes it report an error.
// Thread safety: main thread only.
class HeadlessPackageInstaller final : public PackageInstaller {
 public:
  bool install(const std::string& packagePath) override {
    requests_.push_back(packagePath);
    return !fails_;
  }
  [[nodiscard]] const std::vector<std::string>& requests() const { return requests_; }
  void setFails(bool fails) { fails_ = fails; }

 private:
  std::vector<std::string> requests_;
  bool fails_ = false;
};

}  // namespace tp::engine
