#pragma once
// The server's one datagram socket: receives on a worker thread and hands each datagram
// out with its source; sends frames to a peer. Sends made inside a send batch wait in that
// thread's batch (each thread that batches holds its own: the main thread, every room
// loop) and leave together when it closes, up to 64 datagrams a system call (sendmmsg).
// Thread safety: every method may be called from any thread, no lock taken on the send
// path; callbacks run on the socket's strand (a worker, or the main thread when it runs
// the socket work), as do the actions given to onReceiveSide.

#include "net/server/detail/DatagramPeer.hpp"
#include "net/server/detail/FrameChannel.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace boost::asio {
class io_context;
}

namespace Corvane::detail {

class DatagramSocket {
 public:
  // source is "address:port"; the bytes are valid during the call only.
  using OnDatagram = std::function<void(const std::string& source, std::span<const std::uint8_t> bytes)>;
  // A send to `destination` failed (runs on a worker).
  using OnSendError = std::function<void(const std::string& destination, const std::string& error)>;

  // Binds; throws std::runtime_error naming the address when that fails.
  DatagramSocket(boost::asio::io_context& context, const std::string& address, int port, OnDatagram onDatagram,
                 OnSendError onSendError);
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  [[nodiscard]] int port() const;
  // The frame goes where the peer's slot has its address when it leaves (see DatagramPeer).
  void sendTo(const std::shared_ptr<const DatagramPeer>& peer, SharedFrame frame);
  // Runs `action` on the socket's strand, between two received datagrams, after the
  // actions posted before it.
  void onReceiveSide(std::function<void()> action);
  // Whether the socket can take a datagram within 10 microseconds.
  [[nodiscard]] bool writable() const;
  // What the batches' sends cost so far: sendmmsg calls and the datagrams they took.
  struct BatchedSends {
    std::uint64_t systemCalls = 0;
    std::uint64_t datagrams = 0;
  };
  [[nodiscard]] BatchedSends batchedSends() const;
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace Corvane::detail
