/*
 * Asks the system for its host name, looks that name up and turns each address found into text,
 * IPv4 and IPv6 alike.
 */
#include "net/client/detail/OwnHostName.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace Corvane::detail {

std::vector<std::string> resolveOwnHostName() {
  char name[256] = {};
  // One byte short of the array, so the last byte stays zero and even a 255-byte name is
  // terminated.
  if (gethostname(name, sizeof name - 1) != 0) throw std::runtime_error("the device has no host name");
  addrinfo hints{};
  // Without a socket type the lookup may list the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(name, nullptr, &hints, &found); rc != 0) throw std::runtime_error(gai_strerror(rc));
  // Frees the list on every exit, also when growing out throws.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
  std::vector<std::string> out;
  for (const addrinfo* p = found; p != nullptr; p = p->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = p->ai_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(p->ai_addr)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(p->ai_addr)->sin6_addr);
    if (inet_ntop(p->ai_family, raw, text, sizeof text) != nullptr) out.emplace_back(text);
  }
  return out;
}

}  // namespace Corvane::detail
