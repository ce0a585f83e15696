/*
 * Parses a textual UDP address into a socket address and follows the chain of peers that replaced
 * it. The main thread appends a successor at most once per peer, while senders walk the chain
 * without a lock.
 */
#include "net/server/detail/DatagramPeer.hpp"

#include <boost/asio/ip/udp.hpp>

#include <charconv>
#include <cstring>
#include <utility>

namespace Corvane::detail {

std::shared_ptr<DatagramPeer> DatagramPeer::parse(const std::string& text) {
  // The last colon splits off the port, since an IPv6 address has colons itself: "::1:5000" gives
  // "::1" and 5000.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return nullptr;
  boost::system::error_code ec;
  const auto ip = boost::asio::ip::make_address(text.substr(0, colon), ec);
  unsigned short port = 0;
  const char* portEnd = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data() + colon + 1, portEnd, port);
  // Trailing characters ("80x") and a port beyond 65535 are refused too.
  if (ec || error != std::errc{} || end != portEnd || colon + 1 == text.size()) return nullptr;
  const boost::asio::ip::udp::endpoint endPoint(ip, port);
  sockaddr_storage address{};
  std::memcpy(&address, endPoint.data(), endPoint.size());
  return std::shared_ptr<DatagramPeer>(new DatagramPeer(text, address, static_cast<socklen_t>(endPoint.size())));
}

DatagramPeer::DatagramPeer(std::string text, const sockaddr_storage& address, socklen_t length)
    : text_(std::move(text)), address_(address), length_(length) {}

void DatagramPeer::moveTo(std::shared_ptr<DatagramPeer> next) {
  if (moved_.load(std::memory_order_relaxed)) return;  // moved already: the main thread holds its successor
  next_ = std::move(next);
  // Release pairs with the acquire in current(): a thread that sees the flag set also sees next_.
  moved_.store(true, std::memory_order_release);
}

const DatagramPeer* DatagramPeer::current() const {
  const DatagramPeer* peer = this;
  while (peer != nullptr && peer->moved_.load(std::memory_order_acquire)) peer = peer->next_.get();
  return peer;
}

}  // namespace Corvane::detail
