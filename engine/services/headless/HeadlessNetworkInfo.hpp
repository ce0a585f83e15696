#pragma once

#include "engine/services/NetworkInfo.hpp"

namespace tp::engine {

// Network facts that a test sets: reachable over the local network with only the loopback
// address until told otherwise.
// Thread safety: main thread only.
class HeadlessNetworkInfo final : public NetworkInfo {
 public:
  [[nodiscard]] NetworkReachability internetReachability() const override { return reachability_; }
  [[nodiscard]] std::vector<NetworkAddress> localAddresses() const override { return addresses_; }

  void setReachability(NetworkReachability reachability) { reachability_ = reachability; }
  void setAddresses(std::vector<NetworkAddress> addresses) { addresses_ = std::move(addresses); }

 private:
  NetworkReachability reachability_ = NetworkReachability::ViaLocalAreaNetwork;
  std::vector<NetworkAddress> addresses_{{"lo", NetworkAddress::Kind::Loopback, "127.0.0.1", false}};
};

}  // namespace tp::engine
