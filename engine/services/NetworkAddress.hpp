#pragma once

#include <string>

namespace tp::engine {

// One address of one of the device's network interfaces.
struct NetworkAddress {
  enum class Kind { Loopback, Ethernet, WiFi, Other };

  std::string interfaceName;  // e.g. "wlan0"
  Kind kind = Kind::Other;
  std::string address;  // numeric text, e.g. "192.0.2.7" or "fe80::1"
  bool ipv6 = false;

  bool operator==(const NetworkAddress&) const = default;
};

}  // namespace tp::engine
