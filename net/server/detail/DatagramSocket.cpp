#include "net/server/detail/DatagramSocket.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <poll.h>

#include <array>
#include <ctime>
#include <stdexcept>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::udp;

struct DatagramSocket::Impl : std::enable_shared_from_this<DatagramSocket::Impl> {
  Impl(asio::io_context& context, OnDatagram onDatagram, OnSendError onSendError)
      : socket(asio::make_strand(context)), onDatagram(std::move(onDatagram)), onSendError(std::move(onSendError)) {}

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
  asio::post(impl_->socket.get_executor(), [self = impl_, destination, frame = std::move(frame)] {
    if (!self->socket.is_open()) return;
    const auto colon = destination.rfind(':');
    boost::system::error_code ec;
    const auto ip = asio::ip::make_address(destination.substr(0, colon == std::string::npos ? 0 : colon), ec);
    if (ec || colon == std::string::npos) {
      self->onSendError(destination, "bad end point");
      return;
    }
    const udp::endpoint to(ip, static_cast<unsigned short>(std::stoi(destination.substr(colon + 1))));
    self->socket.async_send_to(asio::buffer(*frame), to,
                               [self, destination, frame](const boost::system::error_code& e, std::size_t) {
                                 if (e && e != asio::error::operation_aborted)
                                   self->onSendError(destination, e.message());
                               });
  });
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
