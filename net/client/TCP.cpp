/*
 * Moves frames over one TCP socket, bare or wrapped in TLS. The public methods only post to a
 * shared Impl, which goes from start through resolve and connected, with a handshake when TLS is
 * on, to opened. StreamSession holds the shared parts, such as the send queue and the frame
 * handling, and Impl supplies the socket steps. Pending reads and writes hold a shared_ptr to
 * Impl, so it can outlive the TCP object.
 */
#include "net/client/TCP.hpp"

#include "net/client/detail/StreamSession.hpp"

#include <boost/asio/read.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <optional>

namespace Corvane {

namespace asio = boost::asio;
using asio::ip::tcp;

struct TCP::Impl : detail::StreamSession<TCP::Impl> {
  static constexpr std::string_view kFailurePrefix = "";

  Impl(detail::NodeReport report, const NodeSettings& settings)
      : StreamSession(std::move(report), settings),
        socket(strand),
        receiveBuffer(settings.readBufferSize),
        tlsSettings(settings.tls) {}

  // Must stay declared before tlsStream, which refers to it: members are destroyed in reverse
  // order.
  tcp::socket socket;
  std::vector<std::uint8_t> receiveBuffer;
  TlsSettings tlsSettings;
  std::shared_ptr<asio::ssl::context> tlsContext;            // while tlsStream lives
  std::optional<asio::ssl::stream<tcp::socket&>> tlsStream;  // TLS on: reads and writes go through it

  tcp::socket& lowestSocket() { return socket; }

  // Runs `operation` on the stream the frames travel over: the TLS stream or the socket.
  template <class Operation>
  void onStream(Operation&& operation) {
    if (tlsStream) {
      operation(*tlsStream);
    } else {
      operation(socket);
    }
  }

  void start(const std::string& host, int port) {
    if (tlsSettings.enabled) {
      // A context that cannot be built is reported as startFailed before anything is resolved or
      // connected.
      try {
        tlsContext = detail::makeClientTlsContext(tlsSettings);
      } catch (const std::exception& e) {
        report.startFailed(e.what());
        return;
      }
      tlsStream.emplace(socket, *tlsContext);
      if (!expectTlsHost(tlsStream->native_handle(), tlsSettings.hostName.empty() ? host : tlsSettings.hostName))
        return;
    }
    resolve(host, port);
  }

  void connected() {
    if (!tlsStream) return opened();
    handshakeTls(*tlsStream, [](Impl& self) { self.opened(); });
  }

  void doRead() {
    onStream([this](auto& stream) {
      stream.async_read_some(
          asio::buffer(receiveBuffer),
          [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) { self->onRead(ec, n); });
    });
  }

  void onRead(const boost::system::error_code& ec, std::size_t n) {
    if (closed) return;
    if (ec || n == 0) {
      // A TLS peer that drops the connection without a closing alert yields stream_truncated; it
      // counts as an ordinary end by the server, like eof.
      const bool serverEnded = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated || n == 0;
      return ended(serverEnded ? "Server closed the connection" : "Error receiving TCP data: " + ec.message());
    }
    // The next read reuses receiveBuffer, so it may start only once received has returned.
    if (received(std::span<const std::uint8_t>(receiveBuffer.data(), n))) readOn();
  }

  void doWrite() {
    // The write refers to the queue's front without copying it, so that element must stay in place
    // until onWrite.
    onStream([this](auto& stream) {
      asio::async_write(
          stream, asio::buffer(sendQueue.front()),
          [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) { self->onWrite(ec); });
    });
  }
};

TCP::TCP(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings)
    : impl_(std::make_shared<Impl>(detail::NodeReport{std::move(instance), tag}, settings)) {}

TCP::~TCP() { Disconnect(); }

void TCP::Connect(const std::string& host, int port) { impl_->postStart(host, port); }

void TCP::SendData(std::vector<std::uint8_t> frame) { impl_->postSend(std::move(frame)); }

void TCP::Disconnect() { impl_->postClose(); }

std::uint64_t TCP::bytesReceived() const { return impl_->bytesReceived(); }

void TCP::taken(std::size_t bytes) { impl_->taken(bytes); }

}  // namespace Corvane
