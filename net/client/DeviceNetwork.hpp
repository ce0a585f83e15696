#pragma once
// What the device says about its network: reachability and local addresses. A small seam
// of the networking layer: HostDeviceNetwork answers for this machine, tests give their own.
// Thread safety: main thread only.

#include <string>
#include <vector>

namespace Corvane {

class DeviceNetwork {
 public:
  enum class Platform { Android, WindowsEditor, IOS, MacEditor, Other };
  enum class Reachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };
  enum class InterfaceKind { Wifi, Ethernet, Other };
  struct Address {
    std::string text;
    bool ipv4 = false;
    bool unicast = true;
  };
  struct Interface {
    std::string name;
    InterfaceKind kind = InterfaceKind::Other;
    std::vector<Address> addresses;
  };

  virtual ~DeviceNetwork() = default;
  [[nodiscard]] virtual Platform platform() const = 0;
  // May throw; a failing query counts as no internet.
  virtual Reachability internetReachability() = 0;
  // The addresses the device's own host name resolves to, in resolver order. May throw.
  virtual std::vector<std::string> hostNameAddresses() = 0;
  virtual std::vector<Interface> interfaces() = 0;
};

}  // namespace Corvane
