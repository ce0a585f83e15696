/*
 * Answers the networking layer's questions about the local machine with the socket calls of the
 * operating system. Resolver results and interface entries both pass through one helper that turns
 * a socket address into text, and interfaces are sorted into kinds by their flags and name prefix.
 * A failed host name lookup throws, while a failed interface query gives an empty list.
 */
#include "net/client/HostDeviceNetwork.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace Corvane {

namespace {

std::string addressText(const sockaddr* address) {
  // Starts zeroed, so a family other than IPv4 or IPv6 gives an empty string.
  char text[INET6_ADDRSTRLEN] = {};
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

// The loopback flag is tested before the name. After that the prefix decides: wlan0 is Wifi,
// enp3s0 and eth0 are Ethernet, and tun0 is Other.
DeviceNetwork::InterfaceKind kindOf(const std::string& name, unsigned flags) {
  if ((flags & IFF_LOOPBACK) != 0) return DeviceNetwork::InterfaceKind::Other;
  if (name.rfind("wl", 0) == 0) return DeviceNetwork::InterfaceKind::Wifi;
  if (name.rfind("en", 0) == 0 || name.rfind("eth", 0) == 0) return DeviceNetwork::InterfaceKind::Ethernet;
  return DeviceNetwork::InterfaceKind::Other;
}

}  // namespace

DeviceNetwork::Platform HostDeviceNetwork::platform() const {
#if defined(_WIN32)
  return Platform::WindowsEditor;
#elif defined(__APPLE__)
  return Platform::MacEditor;
#else
  return Platform::Other;
#endif
}

std::vector<std::string> HostDeviceNetwork::hostNameAddresses() {
  char name[256] = {};
  // One byte is held back so that the zeroed buffer stays terminated even if a long name is cut.
  if (gethostname(name, sizeof name - 1) != 0) throw std::runtime_error("no host name");
  addrinfo hints{};
  // Without a socket type the resolver may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(name, nullptr, &hints, &found); rc != 0) throw std::runtime_error(gai_strerror(rc));
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  std::vector<std::string> out;
  for (const addrinfo* p = found; p != nullptr; p = p->ai_next) out.push_back(addressText(p->ai_addr));
  return out;
}

std::vector<DeviceNetwork::Interface> HostDeviceNetwork::interfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(list, &freeifaddrs);
  std::map<std::string, Interface> byName;
  // The map sorts by name, so this list keeps the order in which the system first reported each
  // interface.
  std::vector<std::string> order;
  for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
    if (p->ifa_addr == nullptr || (p->ifa_flags & IFF_UP) == 0) continue;
    const int family = p->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    // The system reports one entry per address, so an interface with an IPv4 and an IPv6 address
    // comes by twice; the second entry only adds its address.
    auto [it, fresh] = byName.try_emplace(p->ifa_name);
    if (fresh) {
      it->second.name = p->ifa_name;
      it->second.kind = kindOf(p->ifa_name, p->ifa_flags);
      order.push_back(p->ifa_name);
    }
    it->second.addresses.push_back(Address{addressText(p->ifa_addr), family == AF_INET, true});
  }
  std::vector<Interface> out;
  for (const auto& name : order) out.push_back(std::move(byName[name]));
  return out;
}

}  // namespace Corvane
