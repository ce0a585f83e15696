#include "net/client/TCP.hpp"

#include "net/client/detail/NodeReport.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/client/detail/StreamIntake.hpp"
#include "net/client/detail/WriteQueue.hpp"
#include "net/shared/detail/TlsContext.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <optional>

namespace Corvane {

namespace asio = boost::asio;
using asio::ip::tcp;

struct TCP::Impl : std::enable_shared_from_this<TCP::Impl> {
  Impl(detail::NodeReport report, const NodeSettings& settings)
      : strand(asio::make_strand(settings.workers->context())),
        resolver(strand),
        socket(strand),
        report(std::move(report)),
        receiveBuffer(settings.readBufferSize),
        intake(settings.maxFrameLength),
        sendQueue(settings.maxSendQueueBytes),
        tlsSettings(settings.tls) {}

  asio::strand<asio::io_context::executor_type> strand;
  tcp::resolver resolver;
  tcp::socket socket;
  detail::NodeReport report;
  std::vector<std::uint8_t> receiveBuffer;
  detail::StreamIntake intake;
  detail::WriteQueue sendQueue;  // strand only
  bool open = false;             // strand only: connected
  bool closed = false;           // strand only
  std::atomic<std::uint64_t> bytes{0};
  TlsSettings tlsSettings;
  std::string tlsHostName;                                   // the name the certificate must carry
  std::shared_ptr<asio::ssl::context> tlsContext;            // while tlsStream lives
  std::optional<asio::ssl::stream<tcp::socket&>> tlsStream;  // TLS on: reads and writes go through it

  // Runs `operation` on the stream the frames travel over: the TLS stream or the socket.
  template <class Operation>
  void onStream(Operation&& operation) {
    if (tlsStream) {
      operation(*tlsStream);
    } else {
      operation(socket);
    }
  }

  void start(std::string host, int port) {
    if (tlsSettings.enabled) {
      try {
        tlsContext = detail::makeClientTlsContext(tlsSettings);
      } catch (const std::exception& e) {
        report.startFailed(e.what());
        return;
      }
      tlsHostName = tlsSettings.hostName.empty() ? host : tlsSettings.hostName;
      tlsStream.emplace(socket, *tlsContext);
      if (!detail::expectHostName(tlsStream->native_handle(), tlsHostName)) {
        report.startFailed("TLS cannot check the host name '" + tlsHostName + "'");
        return;
      }
    }
    resolver.async_resolve(
        host, std::to_string(port),
        [self = shared_from_this()](const boost::system::error_code& ec, tcp::resolver::results_type results) {
          self->onResolve(ec, std::move(results));
        });
  }

  void onResolve(const boost::system::error_code& ec, tcp::resolver::results_type results) {
    if (closed) return;
    if (ec) {
      report.startFailed(ec.message());
      return;
    }
    asio::async_connect(
        socket, results,
        [self = shared_from_this()](const boost::system::error_code& e, const tcp::endpoint&) { self->onConnect(e); });
  }

  void onConnect(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) {
      report.connectFailed(ec.message());
      return;
    }
    // Reads are dataBufferSize bytes at a time; the kernel's socket buffers keep their own
    // sizes: pinned at 8 KiB they cap a busy master-to-game-server link at a few frames in
    // flight and stall matchmaking behind it.
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    if (!tlsStream) return onSecured();
    tlsStream->async_handshake(
        asio::ssl::stream_base::client, [self = shared_from_this()](const boost::system::error_code& e) {
          if (self->closed) return;
          if (e) {
            self->report.connectFailed(
                detail::handshakeFailureText(self->tlsStream->native_handle(), self->tlsHostName, e));
            self->close();
            return;
          }
          self->onSecured();
        });
  }

  // Connected, and the handshake done when TLS is on: frames may flow.
  void onSecured() {
    open = true;
    report.opened();
    doRead();
    if (!sendQueue.empty()) doWrite();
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
      close();
      const bool ended = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated || n == 0;
      report.closed(ended ? "Server closed the connection" : "Error receiving TCP data: " + ec.message());
      return;
    }
    bytes += n;
    if (auto refused = intake.take(std::span<const std::uint8_t>(receiveBuffer.data(), n), report)) {
      close();
      report.closed(std::move(*refused));
      return;
    }
    doRead();
  }

  void send(std::vector<std::uint8_t> frame) {
    if (closed) return;
    sendQueue.push(
        std::move(frame), open, [this] { doWrite(); },
        [this](std::string reason) {
          close();
          report.closed(std::move(reason));
        });
  }

  void doWrite() {
    onStream([this](auto& stream) {
      asio::async_write(
          stream, asio::buffer(sendQueue.front()),
          [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) { self->onWrite(ec); });
    });
  }

  void onWrite(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) report.sendFailed(ec.message());
    if (sendQueue.written(ec.failed())) doWrite();
  }

  void close() {
    if (closed) return;
    closed = true;
    boost::system::error_code ignored;
    resolver.cancel();
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    sendQueue.clear();
    intake.clear();
  }
};

TCP::TCP(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings)
    : impl_(std::make_shared<Impl>(detail::NodeReport{std::move(instance), tag}, settings)) {}

TCP::~TCP() { Disconnect(); }

void TCP::Connect(const std::string& host, int port) {
  asio::post(impl_->strand, [impl = impl_, host, port] { impl->start(host, port); });
}

void TCP::SendData(std::vector<std::uint8_t> frame) {
  asio::post(impl_->strand, [impl = impl_, frame = std::move(frame)]() mutable { impl->send(std::move(frame)); });
}

void TCP::Disconnect() {
  asio::post(impl_->strand, [impl = impl_] { impl->close(); });
}

std::uint64_t TCP::bytesReceived() const { return impl_->bytes; }

}  // namespace Corvane
