/*
 * Exchanges datagrams with one server over a connected UDP socket. The public methods post to a
 * shared Impl; start opens the socket, reports it, arms the first receive and sends the hello.
 * Each well-formed datagram is reported as a frame and arms the next receive, while a receive
 * error or a malformed datagram closes the socket and ends that chain. Sends run independently of
 * it, and their results go to sendEnded without closing anything here.
 */
#include "net/client/UDP.hpp"

#include "net/client/detail/NodeSession.hpp"
#include "net/shared/FrameLayout.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>

namespace Corvane {

namespace asio = boost::asio;
using asio::ip::udp;

// Room for the largest datagram UDP can carry: a datagram is read whole or cut, and a cut
// frame would end the connection.
constexpr std::size_t kLargestDatagram = 65536;

struct UDP::Impl : detail::NodeSession<UDP::Impl> {
  Impl(detail::NodeReport report, const NodeSettings& settings)
      : NodeSession(std::move(report), settings),
        socket(strand),
        receiveBuffer(kLargestDatagram),
        maxFrame(settings.maxFrameLength) {}

  udp::socket socket;
  std::vector<std::uint8_t> receiveBuffer;
  std::size_t maxFrame;

  void start(const std::string& host, int port, std::vector<std::uint8_t> hello) {
    if (closed) return;
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(host, ec);
    if (ec) {
      report.startFailed("UDP needs a literal IP address, not \"" + host + "\"");
      return;
    }
    const udp::endpoint endPoint(address, static_cast<unsigned short>(port));
    socket.open(endPoint.protocol(), ec);
    // Connecting a UDP socket sends nothing; it fixes the peer, so sends need no address and
    // datagrams from other end points are not delivered.
    if (!ec) socket.connect(endPoint, ec);
    if (ec) {
      report.startFailed(ec.message());
      return;
    }
    // The kernel buffer keeps its own size so a burst is not dropped at 8 KiB.
    report.opened();
    doReceive();
    send(std::move(hello));
  }

  void doReceive() {
    socket.async_receive(
        asio::buffer(receiveBuffer),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) { self->onReceive(ec, n); });
  }

  void onReceive(const boost::system::error_code& ec, std::size_t n) {
    if (closed) return;
    if (ec) {
      close();
      report.closed("Error receiving UDP data: " + ec.message());
      return;
    }
    bytes += n;
    // An empty datagram is legal in UDP and arrives with n = 0 and no error, so it ends the
    // connection here too; 4 bytes is the least that goes on to the length check.
    if (n <= 3) {
      close();
      report.closed("UDP datagram of " + std::to_string(n) + " bytes");
      return;
    }
    const auto body = FrameLayout::serverDatagramBody(std::span<const std::uint8_t>(receiveBuffer.data(), n), maxFrame);
    if (!body) {
      close();
      report.closed("UDP datagram whose frame length does not fit its " + std::to_string(n) + " bytes");
      return;
    }
    report.frame(*body);
    doReceive();
  }

  void send(std::vector<std::uint8_t> datagram) {
    if (closed || !socket.is_open()) return;
    // Shared with the handler because the bytes must live until the send completes, and several
    // sends may be in flight at once.
    auto data = std::make_shared<std::vector<std::uint8_t>>(std::move(datagram));
    socket.async_send(asio::buffer(*data),
                      [self = shared_from_this(), data](const boost::system::error_code& ec, std::size_t) {
                        if (!self->closed) self->sendEnded(ec);
                      });
  }

  void close() {
    if (closed) return;
    // Closing cancels the pending receive and sends; their handlers see this flag and report
    // nothing.
    closed = true;
    boost::system::error_code ignored;
    socket.close(ignored);
  }
};

UDP::UDP(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings)
    : impl_(std::make_shared<Impl>(detail::NodeReport{std::move(instance), tag}, settings)) {}

UDP::~UDP() { Disconnect(); }

void UDP::Connect(const std::string& host, int port, std::vector<std::uint8_t> hello) {
  impl_->postStart(host, port, std::move(hello));
}

void UDP::SendData(std::vector<std::uint8_t> datagram) { impl_->postSend(std::move(datagram)); }

void UDP::Disconnect() { impl_->postClose(); }

std::uint64_t UDP::bytesReceived() const { return impl_->bytesReceived(); }

}  // namespace Corvane
