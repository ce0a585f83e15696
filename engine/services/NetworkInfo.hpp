#pragma once

#include "engine/services/NetworkAddress.hpp"
#include "engine/services/NetworkReachability.hpp"

#include <vector>

namespace tp::engine {

// The device's internet reachability and its local addresses, read fresh on every call.
// A query that fails reports NotReachable and no addresses.
// Thread safety: main thread only.
class NetworkInfo {
 public:
  virtual ~NetworkInfo() = default;
  [[nodiscard]] virtual NetworkReachability internetReachability() const = 0;
  // Addresses of interfaces that are up, in the order the system lists them.
  [[nodiscard]] virtual std::vector<NetworkAddress> localAddresses() const = 0;
};

}  // namespace tp::engine
