/*
 * Carries frames as binary WebSocket messages, over plain TCP or TLS. The constructor picks the
 * Impl once: a Session for the plain or the secure stream, or an Unusable when the TLS context
 * cannot be built. A Session runs start, resolve, connected, the TLS handshake if secure, then the
 * WebSocket upgrade, and only after that counts as opened. StreamSession supplies the steps shared
 * with other stream nodes, and pending operations keep the Session alive through a shared_ptr.
 */
#include "net/client/WebTcpClientNode.hpp"

#include "net/client/detail/StreamSession.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <type_traits>

namespace Corvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

// What the node's public methods post to: a session over plain TCP or over TLS.
struct WebTcpClientNode::Impl {
  virtual ~Impl() = default;
  virtual void Connect(std::string host, int port) = 0;
  virtual void SendData(std::vector<std::uint8_t> frame) = 0;
  virtual void Close() = 0;
  [[nodiscard]] virtual std::uint64_t bytesReceived() const = 0;
  virtual void taken(std::size_t bytes) = 0;
};

namespace {

using PlainWebSocket = websocket::stream<beast::tcp_stream>;
using SecureWebSocket = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// One WebSocket connection; every step runs on its strand. With TLS the TLS handshake (the
// certificate chain and host name checked) comes between the connect and the WebSocket one.
template <class WebSocket>
struct Session final : WebTcpClientNode::Impl, detail::StreamSession<Session<WebSocket>> {
  // Tested with if constexpr, so the TLS calls are not even compiled for the plain stream, which
  // has no TLS layer to call.
  static constexpr bool kSecure = std::is_same_v<WebSocket, SecureWebSocket>;
  static constexpr std::string_view kFailurePrefix = "ERROR :: ";

  // The base comes first because ws is built on its strand, and tlsContext is declared ahead of ws
  // because makeStream reads it. With the default maxFrameLength of 1048576 the message limit is 2
  // * (1048576 + 4) = 2097160 bytes; a longer message fails the read and ends the connection.
  Session(detail::NodeReport report, const NodeSettings& settings, std::shared_ptr<asio::ssl::context> tls)
      : detail::StreamSession<Session>(std::move(report), settings),
        tlsContext(std::move(tls)),
        ws(makeStream(this->strand, tlsContext.get())),
        tlsHostNameSetting(settings.tls.hostName) {
    // One message may carry several frames, never more than two of the largest.
    ws.read_message_max(2 * (settings.maxFrameLength + 4));
  }

  // A plain session passes a null tls, which is dereferenced only in the secure branch.
  static WebSocket makeStream(detail::NodeStrand& strand, asio::ssl::context* tls) {
    if constexpr (kSecure) {
      return WebSocket(strand, *tls);
    } else {
      return WebSocket(strand);
    }
  }

  void Connect(std::string h, int port) override { this->postStart(std::move(h), port); }
  void SendData(std::vector<std::uint8_t> frame) override { this->postSend(std::move(frame)); }
  void Close() override { this->postClose(); }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return this->bytes; }
  // The qualified name reaches the base method; a bare taken(n) would call this override again
  // without end.
  void taken(std::size_t n) override { detail::StreamSession<Session>::taken(n); }

  std::shared_ptr<asio::ssl::context> tlsContext;  // TLS only; outlives ws
  WebSocket ws;
  beast::flat_buffer readBuffer;
  std::string hostHeader;          // "host:port", the Host of the upgrade request
  std::string tlsHostNameSetting;  // TLS only: the name the certificate must carry, when not the host

  tcp::socket& lowestSocket() { return beast::get_lowest_layer(ws).socket(); }

  void start(std::string h, int port) {
    if constexpr (kSecure) {
      // The expected name has to be in place before the TLS handshake, which checks the
      // certificate against it.
      if (!this->expectTlsHost(ws.next_layer().native_handle(), tlsHostNameSetting.empty() ? h : tlsHostNameSetting))
        return;
    }
    // Kept as a member because the upgrade request is made later, after the resolve, the connect
    // and any TLS handshake.
    hostHeader = h + ":" + std::to_string(port);
    this->resolve(h, port);
  }

  void connected() {
    if constexpr (kSecure) {
      this->handshakeTls(ws.next_layer(), [](Session& self) { self.upgrade(); });
    } else {
      upgrade();
    }
  }

  void upgrade() {
    // Set before the handshake so that its time limit covers it; the suggested client values set
    // no idle timeout, so a quiet open connection is not ended by this option.
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws.async_handshake(hostHeader, WebTcpClientNode::kPath,
                       [self = this->shared_from_this()](const boost::system::error_code& e) { self->onUpgrade(e); });
  }

  void onUpgrade(const boost::system::error_code& ec) {
    if (this->closed) return;
    if (ec) {
      this->report.connectFailed(this->failureText(ec));
      return;
    }
    // Messages default to text, which must be valid UTF-8; frames hold arbitrary bytes.
    ws.binary(true);
    this->opened();
  }

  void doRead() {
    // Completes once per whole message, however many WebSocket fragments it came in.
    ws.async_read(readBuffer, [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) {
      self->onRead(ec);
    });
  }

  void onRead(const boost::system::error_code& ec) {
    if (this->closed) return;
    if (ec)
      return this->ended(ec == websocket::error::closed ? "WebSocket closed" : "WebSocket error: " + ec.message());
    // A flat_buffer keeps its bytes in one contiguous block, so a single span covers the whole
    // message.
    const auto data = readBuffer.cdata();
    const bool keepReading =
        this->received(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data.data()), data.size()));
    readBuffer.consume(readBuffer.size());  // emptied before the next read fills it
    if (keepReading) this->readOn();
  }

  void doWrite() {
    // Each queued frame goes out as a message of its own. The buffer refers to the queue's front,
    // which must stay in place until onWrite.
    ws.async_write(
        asio::buffer(this->sendQueue.front()),
        [self = this->shared_from_this()](const boost::system::error_code& ec, std::size_t) { self->onWrite(ec); });
  }
};

// A node whose TLS settings cannot be used: it reports why on Connect, and nothing else.
struct Unusable final : WebTcpClientNode::Impl {
  Unusable(detail::NodeReport report, std::string error) : report(std::move(report)), error(std::move(error)) {}
  // Reports straight from the calling thread, since there is no session or strand to post to.
  void Connect(std::string, int) override { report.startFailed(error); }
  void SendData(std::vector<std::uint8_t>) override {}
  void Close() override {}
  [[nodiscard]] std::uint64_t bytesReceived() const override { return 0; }
  void taken(std::size_t) override {}
  detail::NodeReport report;
  std::string error;
};

std::shared_ptr<WebTcpClientNode::Impl> makeSession(detail::NodeReport report, const NodeSettings& settings) {
  if (!settings.tls.enabled) return std::make_shared<Session<PlainWebSocket>>(std::move(report), settings, nullptr);
  try {
    // Built before report is moved from, so if this throws, the catch below still has an intact
    // report to give to Unusable.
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

void WebTcpClientNode::Connect(const std::string& host, int port) { impl_->Connect(host, port); }

void WebTcpClientNode::SendData(std::vector<std::uint8_t> frame) { impl_->SendData(std::move(frame)); }

void WebTcpClientNode::Close() { impl_->Close(); }

std::uint64_t WebTcpClientNode::bytesReceived() const { return impl_->bytesReceived(); }

void WebTcpClientNode::taken(std::size_t bytes) { impl_->taken(bytes); }

}  // namespace Corvane
