#pragma once
// DeviceNetwork for the machine the process runs on. A desktop counts as always reachable
// on its local network (the whole stack may run on loopback with no outside link);
// addresses come from the resolver and the interface list of the operating system.
// Thread safety: main thread only.

#include "net/client/DeviceNetwork.hpp"

namespace Corvane {

class HostDeviceNetwork final : public DeviceNetwork {
 public:
  [[nodiscard]] Platform platform() const override;
  Reachability internetReachability() override { return Reachability::ViaLocalAreaNetwork; }
  std::vector<std::string> hostNameAddresses() override;
  std::vector<Interface> interfaces() override;
};

}  // namespace Corvane
