#pragma once

#include <string>

namespace tp::engine {

// Hands a downloaded installation package to the platform's installer.
// Thread safety: main thread only.
class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // True when the installer was asked; false after an error (with a log line).
  virtual bool install(const std::string& packagePath) = 0;
};

}  // namespace tp::engine
