#pragma once

#include "engine/services/NetworkInfo.hpp"

namespace tp::engine {

// Reachability and addresses from the operating system (getifaddrs). A desktop cannot tell
// carrier data from a local network: any interface that is up and running, not loopback, with
// an address, counts as ViaLocalAreaNetwork. Kinds come from the interface's flags and, on
// Linux, /sys/class/net (wireless folder, link type 1 = Ethernet).
// Thread safety: any thread (it keeps no state).
class SystemNetworkInfo final : public NetworkInfo {
 public:
  [[nodiscard]] NetworkReachability internetReachability() const override;
  [[nodiscard]] std::vector<NetworkAddress> localAddresses() const override;
};

}  // namespace tp::engine
