#pragma once

#include <string>

namespace Velmora {

// What the back-end client needs from the application controller: the debugging switch
// that fails every request, the forced logout of an invalid session, and the master-server
// address of the latest-version answer (which the controller may keep its own instead of).
// Thread safety: main thread only.
class APIManagerHost {
 public:
  virtual ~APIManagerHost() = default;
  [[nodiscard]] virtual bool apiIgnored() const = 0;
  virtual void ForceLogout() = 0;
  virtual void OnMasterServerAddress(const std::string& ip, int port) = 0;
};

}  // namespace Velmora
