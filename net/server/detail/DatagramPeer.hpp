#pragma once
// One UDP address a hello bound to a client slot, parsed once for the sends, and where the
// slot's datagrams go once the main thread moved them on: the address a later hello
// brought, or nowhere (the slot's UDP went). A send holds the peer it was made for and
// asks for the address only as the datagram leaves (current()), so one that waited in a
// send batch or on the socket's strand while the main thread moved the slot goes to the
// new address, or is dropped, and never to the old one.
// Thread safety: made and moved (moveTo) on the main thread; the rest from any thread. A
// peer's successors live as long as it does, so what current() returns stays valid while
// the caller holds the peer.

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>

namespace Corvane::detail {

class DatagramPeer {
 public:
  // The peer at "address:port" (as the datagram socket hands out a source); null when the
  // text is not one.
  [[nodiscard]] static std::shared_ptr<DatagramPeer> parse(const std::string& text);

  DatagramPeer(const DatagramPeer&) = delete;
  DatagramPeer& operator=(const DatagramPeer&) = delete;

  [[nodiscard]] const std::string& text() const { return text_; }
  [[nodiscard]] const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&address_); }
  [[nodiscard]] socklen_t addressLength() const { return length_; }

  // Main thread, once: the slot's datagrams go to `next` from now on (null: nowhere).
  void moveTo(std::shared_ptr<DatagramPeer> next);
  // Where a datagram for this peer goes now: itself, the peer that took its place, or
  // null when the slot has no address any more.
  [[nodiscard]] const DatagramPeer* current() const;

 private:
  DatagramPeer(std::string text, const sockaddr_storage& address, socklen_t length);

  const std::string text_;
  sockaddr_storage address_{};
  const socklen_t length_;
  std::shared_ptr<DatagramPeer> next_;  // written once, before moved_ is set
  std::atomic<bool> moved_{false};
};

}  // namespace Corvane::detail
