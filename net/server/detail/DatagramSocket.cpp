#include "net/server/detail/DatagramSocket.hpp"

#include "net/server/detail/SendBatch.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// One datagram to send: the peer it is for and the frame.
using Outgoing = std::pair<std::shared_ptr<const DatagramPeer>, SharedFrame>;

udp::endpoint endPointOf(const DatagramPeer& peer) {
  udp::endpoint end;
  std::memcpy(end.data(), peer.address(), peer.addressLength());
  end.resize(peer.addressLength());
  return end;
}

}  // namespace

// Sends made inside a send batch are held back in the batching thread's own Held (no lock:
// only that thread touches it) and leave together when its batch closes: sendmmsg on the
// strand, in runs of kMaxRun.
struct DatagramSocket::Impl : std::enable_shared_from_this<DatagramSocket::Impl> {
  // The datagrams one thread's open batch holds for this socket: made at the thread's first
  // send in the batch, flushed and let go of when the batch closes.
  struct Held final : SendBatch::Member {
    explicit Held(std::shared_ptr<Impl> socket) : socket(std::move(socket)) {}
    void flushBatch() override {
      std::erase(heldOnThisThread, this);
      if (datagrams.empty()) return;
      asio::post(socket->socket.get_executor(),
                 [self = socket, batch = std::move(datagrams)]() mutable { self->sendAll(batch); });
    }
    const std::shared_ptr<Impl> socket;
    std::vector<Outgoing> datagrams;
  };

  Impl(asio::io_context& context, OnDatagram onDatagram, OnSendError onSendError)
      : socket(asio::make_strand(context)), onDatagram(std::move(onDatagram)), onSendError(std::move(onSendError)) {}

  // The calling thread's held datagrams for this socket, in the batch open on it.
  std::vector<Outgoing>& heldHere() {
    for (Held* held : heldOnThisThread) {
      if (held->socket.get() == this) return held->datagrams;
    }
    auto held = std::make_shared<Held>(shared_from_this());
    heldOnThisThread.push_back(held.get());
    SendBatch::join(held);
    return held->datagrams;
  }

  // Strand: one system call per run of datagrams; what the kernel does not take now is
  // sent one by one as the socket drains, as a single send would be. Each datagram goes
  // where its peer's slot has its address now; one whose slot has none any more is dropped.
  void sendAll(std::vector<Outgoing>& batch) {
    if (!socket.is_open()) return;
    std::size_t next = 0;
    while (next < batch.size()) {
      std::array<mmsghdr, kMaxRun> messages{};
      std::array<iovec, kMaxRun> parts{};
      std::array<const DatagramPeer*, kMaxRun> to{};
      std::array<std::size_t, kMaxRun> which{};
      std::size_t count = 0;
      for (; next < batch.size() && count < kMaxRun; ++next) {
        to[count] = batch[next].first->current();
        if (to[count] == nullptr) continue;
        parts[count].iov_base = const_cast<std::uint8_t*>(batch[next].second->data());
        parts[count].iov_len = batch[next].second->size();
        messages[count].msg_hdr.msg_name = const_cast<sockaddr*>(to[count]->address());
        messages[count].msg_hdr.msg_namelen = to[count]->addressLength();
        messages[count].msg_hdr.msg_iov = &parts[count];
        messages[count].msg_hdr.msg_iovlen = 1;
        which[count] = next;
        ++count;
      }
      std::size_t sent = 0;
      while (sent < count) {
        const int n = ::sendmmsg(fd, messages.data() + sent, static_cast<unsigned>(count - sent), MSG_DONTWAIT);
        batchedCalls.fetch_add(1, std::memory_order_relaxed);
        if (n > 0) {
          batchedDatagrams.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
          sent += static_cast<std::size_t>(n);
          continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
        onSendError(to[sent]->text(), std::strerror(errno));  // this one failed; the rest go on
        ++sent;
      }
      for (; sent < count; ++sent) sendOne(*to[sent], batch[which[sent]].second);
    }
  }

  // Strand: one datagram through the asynchronous send, which waits for room in the socket.
  void sendOne(const DatagramPeer& to, SharedFrame frame) {
    socket.async_send_to(
        asio::buffer(*frame), endPointOf(to),
        [self = shared_from_this(), destination = to.text(), frame](const boost::system::error_code& e, std::size_t) {
          if (e && e != asio::error::operation_aborted) self->onSendError(destination, e.message());
        });
  }

  void doReceive() {
    socket.async_receive_from(
        asio::buffer(buffer), source, [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
          if (ec == asio::error::operation_aborted || !self->socket.is_open()) return;
          if (!ec) {
            const std::string from = self->source.address().to_string() + ":" + std::to_string(self->source.port());
            self->onDatagram(from, std::span<const std::uint8_t>(self->buffer.data(), n));
          }
          self->doReceive();
        });
  }

  udp::socket socket;
  OnDatagram onDatagram;
  OnSendError onSendError;
  std::array<std::uint8_t, 65536> buffer{};
  udp::endpoint source;
  int port = 0;
  int fd = -1;  // fixed after bind, so writable() reads it without the strand
  std::atomic<std::uint64_t> batchedCalls{0};
  std::atomic<std::uint64_t> batchedDatagrams{0};
  static constexpr std::size_t kMaxRun = 64;
  // The Held of each socket this thread sends to in its open batch (owned by the batch).
  static thread_local std::vector<Held*> heldOnThisThread;
};

thread_local std::vector<DatagramSocket::Impl::Held*> DatagramSocket::Impl::heldOnThisThread;

DatagramSocket::DatagramSocket(asio::io_context& context, const std::string& address, int port, OnDatagram onDatagram,
                               OnSendError onSendError)
    : impl_(std::make_shared<Impl>(context, std::move(onDatagram), std::move(onSendError))) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) throw std::runtime_error("bad listen address '" + address + "'");
  const udp::endpoint where(ip, static_cast<unsigned short>(port));
  impl_->socket.open(where.protocol(), ec);
  if (!ec) impl_->socket.bind(where, ec);
  if (ec) throw std::runtime_error("cannot bind UDP " + address + ":" + std::to_string(port) + ": " + ec.message());
  impl_->port = impl_->socket.local_endpoint().port();
  impl_->fd = impl_->socket.native_handle();
  asio::post(impl_->socket.get_executor(), [self = impl_] { self->doReceive(); });
}

DatagramSocket::~DatagramSocket() { stop(); }

int DatagramSocket::port() const { return impl_->port; }

void DatagramSocket::sendTo(const std::shared_ptr<const DatagramPeer>& peer, SharedFrame frame) {
  if (!peer || !frame || frame->empty()) return;
  if (SendBatch::collecting()) {
    impl_->heldHere().emplace_back(peer, std::move(frame));
    return;
  }
  asio::post(impl_->socket.get_executor(), [self = impl_, peer, frame = std::move(frame)] {
    if (!self->socket.is_open()) return;
    if (const DatagramPeer* to = peer->current()) self->sendOne(*to, frame);
  });
}

void DatagramSocket::onReceiveSide(std::function<void()> action) {
  asio::post(impl_->socket.get_executor(), std::move(action));
}

bool DatagramSocket::writable() const {
  pollfd fd{};
  fd.fd = impl_->fd;
  fd.events = POLLOUT;
  const timespec wait{0, 10'000};
  return ::ppoll(&fd, 1, &wait, nullptr) == 1 && (fd.revents & POLLOUT) != 0;
}

DatagramSocket::BatchedSends DatagramSocket::batchedSends() const {
  return BatchedSends{impl_->batchedCalls.load(std::memory_order_relaxed),
                      impl_->batchedDatagrams.load(std::memory_order_relaxed)};
}

void DatagramSocket::stop() {
  asio::post(impl_->socket.get_executor(), [self = impl_] {
    boost::system::error_code ignored;
    self->socket.close(ignored);
  });
}

}  // namespace Corvane::detail
