/*
 * Answers both queries with one walk over the system's interface addresses. The walk skips
 * interfaces that are down and addresses that are not IPv4 or IPv6, sorts each remaining one into
 * a kind, and hands it to the caller's visitor. Each call asks the system afresh, so nothing is
 * cached.
 */
#include "engine/services/system/SystemNetworkInfo.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tp::engine {
namespace {

NetworkAddress::Kind kindOf(const ifaddrs& entry) {
  if ((entry.ifa_flags & IFF_LOOPBACK) != 0) return NetworkAddress::Kind::Loopback;
  const std::filesystem::path folder = std::filesystem::path("/sys/class/net") / entry.ifa_name;
  std::error_code ec;
  // Wireless comes first because Wi-Fi links also report type 1 and would pass for Ethernet below.
  // With the error code, a failed lookup counts as absent instead of throwing.
  if (std::filesystem::exists(folder / "wireless", ec)) return NetworkAddress::Kind::WiFi;
  std::ifstream type(folder / "type");
  int linkType = 0;
  if (type >> linkType && linkType == 1) return NetworkAddress::Kind::Ethernet;
  return NetworkAddress::Kind::Other;
}

// Calls `visit(entry, address)` for every interface that is up and has an IP address.
template <typename Visit>
void forEachAddress(Visit visit) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return;  // a failing query lists nothing
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An entry may carry no address at all, so the null test must precede reading the family.
    if (!entry->ifa_addr || (entry->ifa_flags & IFF_UP) == 0) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw =
        family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr);
    if (!::inet_ntop(family, raw, text, sizeof text)) continue;
    // An interface with several addresses is visited once for each.
    visit(*entry, NetworkAddress{entry->ifa_name, kindOf(*entry), text, family == AF_INET6});
  }
  ::freeifaddrs(list);
}

}  // namespace

NetworkReachability SystemNetworkInfo::internetReachability() const {
  bool reachable = false;
  forEachAddress([&](const ifaddrs& entry, const NetworkAddress& address) {
    // Up is not enough here: without IFF_RUNNING, an interface is still listed by localAddresses
    // but does not count as reachable.
    if ((entry.ifa_flags & IFF_RUNNING) != 0 && address.kind != NetworkAddress::Kind::Loopback) reachable = true;
  });
  return reachable ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

std::vector<NetworkAddress> SystemNetworkInfo::localAddresses() const {
  std::vector<NetworkAddress> addresses;
  forEachAddress([&](const ifaddrs&, NetworkAddress address) { addresses.push_back(std::move(address)); });
  return addresses;
}

}  // namespace tp::engine
