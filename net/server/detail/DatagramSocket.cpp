#include "net/server/detail/DatagramSocket.hpp"

#include "net/server/detail/SendBatch.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// One datagram to send: "address:port" and the frame.
using Outgoing = std::pair<std::string, SharedFrame>;

std::optional<udp::endpoint> endPointOf(const std::string& destination) {
  const auto colon = destination.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(destination.substr(0, colon), ec);
  if (ec) return std::nullopt;
  return udp::endpoint(ip, static_cast<unsigned short>(std::stoi(destination.substr(colon + 1))));
}

}  // namespace

// Sends made inside a send batch are held back (only the batch's thread touches `held`) and
// leave together when the batch closes: sendmmsg on the strand, in runs of kMaxRun.
struct DatagramSocket::Impl : SendBatch::Member, std::enable_shared_from_this<DatagramSocket::Impl> {
  Impl(asio::io_context& context, OnDatagram onDatagram, OnSendError onSendError)
      : socket(asio::make_strand(context)), onDatagram(std::move(onDatagram)), onSendError(std::move(onSendError)) {}

  void flushBatch() override {
    if (held.empty()) return;
    asio::post(socket.get_executor(),
               [self = shared_from_this(), batch = std::exchange(held, {})]() mutable { self->sendAll(batch); });
  }

  // Strand: one system call per run of datagrams; what the kernel does not take now is
  // sent one by one as the socket drains, as a single send would be.
  void sendAll(std::vector<Outgoing>& batch) {
    if (!socket.is_open()) return;
    std::size_t next = 0;
    while (next < batch.size()) {
      std::array<mmsghdr, kMaxRun> messages{};
      std::array<iovec, kMaxRun> parts{};
      std::array<udp::endpoint, kMaxRun> ends{};
      std::array<std::size_t, kMaxRun> which{};
      std::size_t count = 0;
      for (; next < batch.size() && count < kMaxRun; ++next) {
        auto end = endPointOf(batch[next].first);
        if (!end) {
          onSendError(batch[next].first, "bad end point");
          continue;
        }
        ends[count] = *end;
        parts[count].iov_base = const_cast<std::uint8_t*>(batch[next].second->data());
        parts[count].iov_len = batch[next].second->size();
        messages[count].msg_hdr.msg_name = ends[count].data();
        messages[count].msg_hdr.msg_namelen = static_cast<socklen_t>(ends[count].size());
        messages[count].msg_hdr.msg_iov = &parts[count];
        messages[count].msg_hdr.msg_iovlen = 1;
        which[count] = next;
        ++count;
      }
      std::size_t sent = 0;
      while (sent < count) {
        const int n = ::sendmmsg(fd, messages.data() + sent, static_cast<unsigned>(count - sent), MSG_DONTWAIT);
        if (n > 0) {
          sent += static_cast<std::size_t>(n);
          continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
        onSendError(batch[which[sent]].first, std::strerror(errno));  // this one failed; the rest go on
        ++sent;
      }
      for (; sent < count; ++sent) sendOne(ends[sent], batch[which[sent]].first, batch[which[sent]].second);
    }
  }

  // Strand: one datagram through the asynchronous send, which waits for room in the socket.
  void sendOne(const udp::endpoint& to, const std::string& destination, SharedFrame frame) {
    socket.async_send_to(
        asio::buffer(*frame), to,
        [self = shared_from_this(), destination, frame](const boost::system::error_code& e, std::size_t) {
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
  int fd = -1;                 // fixed after bind, so writable() reads it without the strand
  std::vector<Outgoing> held;  // the open batch's datagrams (the batch's thread only)
  static constexpr std::size_t kMaxRun = 64;
};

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

void DatagramSocket::sendTo(const std::string& destination, SharedFrame frame) {
  if (!frame || frame->empty()) return;
  if (SendBatch::collecting()) {
    if (impl_->held.empty()) SendBatch::join(impl_);
    impl_->held.emplace_back(destination, std::move(frame));
    return;
  }
  asio::post(impl_->socket.get_executor(), [self = impl_, destination, frame = std::move(frame)] {
    if (!self->socket.is_open()) return;
    const auto to = endPointOf(destination);
    if (!to) {
      self->onSendError(destination, "bad end point");
      return;
    }
    self->sendOne(*to, destination, frame);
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

void DatagramSocket::stop() {
  asio::post(impl_->socket.get_executor(), [self = impl_] {
    boost::system::error_code ignored;
    self->socket.close(ignored);
  });
}

}  // namespace Corvane::detail
