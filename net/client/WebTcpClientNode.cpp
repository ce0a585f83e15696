#include "net/client/WebTcpClientNode.hpp"

#include "net/client/detail/NodeReport.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/client/detail/StreamIntake.hpp"
#include "net/client/detail/WriteQueue.hpp"
#include "net/shared/detail/TlsContext.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>
#include <type_traits>

namespace Corvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

// What the node's public methods post to: a session over plain TCP or over TLS.
struct WebTcpClientNode::Impl {
  virtual ~Impl() = default;
  virtual void connect(std::string host, int port) = 0;
  virtual void send(std::vector<std::uint8_t> frame) = 0;
  virtual void close() = 0;
  [[nodiscard]] virtual std::uint64_t bytesReceived() const = 0;
};

namespace {

using Strand = asio::strand<asio::io_context::executor_type>;
using PlainWebSocket = websocket::stream<beast::tcp_stream>;
using SecureWebSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One WebSocket connection; every step runs on its strand. With TLS the TLS handshake (the
// certificate chain and host name checked) comes between the connect and the WebSocket one.
template <class WebSocket>
struct Session final : WebTcpClientNode::Impl, std::enable_shared_from_this<Session<WebSocket>> {
  static constexpr bool kSecure = std::is_same_v<WebSocket, SecureWebSocket>;

  Session(detail::NodeReport report, const NodeSettings& settings, std::shared_ptr<asio::ssl::context> tls)
      : strand(asio::make_strand(settings.workers->context())),
        resolver(strand),
        tlsContext(std::move(tls)),
        ws(makeStream(strand, tlsContext.get())),
        report(std::move(report)),
        intake(settings.maxFrameLength),
        sendQueue(settings.maxSendQueueBytes),
        tlsHostName(settings.tls.hostName) {
    // One message may carry several frames, never more than two of the largest.
    ws.read_message_max(2 * (settings.maxFrameLength + 4));
  }

  static WebSocket makeStream(Strand& strand, asio::ssl::context* tls) {
    if constexpr (kSecure) {
      return WebSocket(strand, *tls);
    } else {
      return WebSocket(strand);
    }
  }

  void connect(std::string h, int port) override {
    asio::post(strand, [self = this->shared_from_this(), h = std::move(h), port]() mutable {
      self->start(std::move(h), port);
    });
  }
  void send(std::vector<std::uint8_t> frame) override {
    asio::post(strand,
               [self = this->shared_from_this(), frame = std::move(frame)]() mutable { self->push(std::move(frame)); });
  }
  void close() override {
    asio::post(strand, [self = this->shared_from_this()] { self->shutdown(); });
  }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return bytes; }

  Strand strand;
  tcp::resolver resolver;
  std::shared_ptr<asio::ssl::context> tlsContext;  // TLS only; outlives ws
  WebSocket ws;
  detail::NodeReport report;
  beast::flat_buffer readBuffer;
  detail::StreamIntake intake;
  detail::WriteQueue sendQueue;  // strand only
  std::string host;
  bool isSocketConnected = false;  // strand only
  bool closed = false;             // strand only
  std::atomic<std::uint64_t> bytes{0};
  std::string tlsHostName;  // TLS only: the name the certificate must carry

  void start(std::string h, int port) {
    if constexpr (kSecure) {
      if (tlsHostName.empty()) tlsHostName = h;
      if (!detail::expectHostName(ws.next_layer().native_handle(), tlsHostName)) {
        report.startFailed("TLS cannot check the host name '" + tlsHostName + "'");
        return;
      }
    }
    host = std::move(h) + ":" + std::to_string(port);
    resolver.async_resolve(
        host.substr(0, host.rfind(':')), std::to_string(port),
        [self = this->shared_from_this()](const boost::system::error_code& ec, tcp::resolver::results_type results) {
          self->onResolve(ec, std::move(results));
        });
  }

  void onResolve(const boost::system::error_code& ec, tcp::resolver::results_type results) {
    if (closed) return;
    if (ec) {
      report.startFailed("ERROR :: " + ec.message());
      return;
    }
    beast::get_lowest_layer(ws).async_connect(
        results, [self = this->shared_from_this()](const boost::system::error_code& e, const tcp::endpoint&) {
          self->onConnect(e);
        });
  }

  void onConnect(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) {
      report.connectFailed("ERROR :: " + ec.message());
      return;
    }
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true));
    if constexpr (kSecure) {
      ws.next_layer().async_handshake(
          asio::ssl::stream_base::client, [self = this->shared_from_this()](const boost::system::error_code& e) {
            if (self->closed) return;
            if (e) {
              self->report.connectFailed(
                  detail::handshakeFailureText(self->ws.next_layer().native_handle(), self->tlsHostName, e));
              self->shutdown();
              return;
            }
            self->upgrade();
          });
    } else {
      upgrade();
    }
  }

  void upgrade() {
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws.async_handshake(host, WebTcpClientNode::kPath,
                       [self = this->shared_from_this()](const boost::system::error_code& e) { self->onHandshake(e); });
  }

  void onHandshake(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) {
      report.connectFailed("ERROR :: " + ec.message());
      return;
    }
    ws.binary(true);
    isSocketConnected = true;
    report.opened();
    doRead();
    if (!sendQueue.empty()) doWrite();
  }

  void doRead() {
    ws.async_read(readBuffer, [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
      self->onRead(ec);
    });
  }

  void onRead(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) {
      shutdown();
      report.closed(ec == websocket::error::closed ? "WebSocket closed" : "WebSocket error: " + ec.message());
      return;
    }
    const auto data = readBuffer.cdata();
    const std::span<const std::uint8_t> message(static_cast<const std::uint8_t*>(data.data()), data.size());
    bytes += message.size();
    auto refused = intake.take(message, report);
    readBuffer.consume(readBuffer.size());
    if (refused) {
      shutdown();
      report.closed(std::move(*refused));
      return;
    }
    doRead();
  }

  void push(std::vector<std::uint8_t> frame) {
    if (closed) return;
    sendQueue.push(
        std::move(frame), isSocketConnected, [this] { doWrite(); },
        [this](std::string reason) {
          shutdown();
          report.closed(std::move(reason));
        });
  }

  void doWrite() {
    ws.async_write(
        asio::buffer(sendQueue.front()),
        [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) { self->onWrite(ec); });
  }

  void onWrite(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) report.sendFailed(ec.message());
    if (sendQueue.written(ec.failed())) doWrite();
  }

  void shutdown() {
    if (closed) return;
    closed = true;
    isSocketConnected = false;
    resolver.cancel();
    beast::get_lowest_layer(ws).close();
    sendQueue.clear();
    intake.clear();
  }
};

// A node whose TLS settings cannot be used: it reports why on Connect, and nothing else.
struct Unusable final : WebTcpClientNode::Impl {
  Unusable(detail::NodeReport report, std::string error) : report(std::move(report)), error(std::move(error)) {}
  void connect(std::string, int) override { report.startFailed(error); }
  void send(std::vector<std::uint8_t>) override {}
  void close() override {}
  [[nodiscard]] std::uint64_t bytesReceived() const override { return 0; }
  detail::NodeReport report;
  std::string error;
};

std::shared_ptr<WebTcpClientNode::Impl> makeSession(detail::NodeReport report, const NodeSettings& settings) {
  if (!settings.tls.enabled) return std::make_shared<Session<PlainWebSocket>>(std::move(report), settings, nullptr);
  try {
    auto context = detail::makeClientTlsContext(settings.tls);
    return std::make_shared<Session<SecureWebSocket>>(std::move(report), settings, std::move(context));
  } catch (const std::exception& e) {
    return std::make_shared<Unusable>(std::move(report), e.what());
  }
}

}  // namespace

WebTcpClientNode::WebTcpClientNode(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings)
    : impl_(makeSession(detail::NodeReport{std::move(instance), tag}, settings)) {}

WebTcpClientNode::~WebTcpClientNode() { Close(); }

void WebTcpClientNode::Connect(const std::string& host, int port) { impl_->connect(host, port); }

void WebTcpClientNode::SendData(std::vector<std::uint8_t> frame) { impl_->send(std::move(frame)); }

void WebTcpClientNode::Close() { impl_->close(); }

std::uint64_t WebTcpClientNode::bytesReceived() const { return impl_->bytesReceived(); }

}  // namespace Corvane
