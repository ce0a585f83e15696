#include "net/server/detail/WebSocketAcceptor.hpp"
#include "net/server/detail/ListeningSocket.hpp"

#include "net/server/detail/ChannelIntake.hpp"
#include "net/server/detail/FrameQueue.hpp"
#include "net/server/detail/HandshakeHeapTrim.hpp"
#include "net/server/detail/SendBatch.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Corvane::detail {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

constexpr const char* kPath = "/WebSocketNode";

using PlainWebSocket = websocket::stream<tcp::socket>;
using SecureWebSocket = websocket::stream<beast::ssl_stream<tcp::socket>>;

// One WebSocket session, over plain TCP or TLS (the TLS handshake comes first); every
// operation runs on its strand. Each frame is one binary message. Frames sent inside a send
// batch are held back (by the batch's thread alone) and reach the strand in one hand-over.
template <class WebSocket>
class WebSocketChannel final : public FrameChannel,
                               public SendBatch::Member,
                               public std::enable_shared_from_this<WebSocketChannel<WebSocket>> {
 public:
  static constexpr bool kSecure = std::is_same_v<WebSocket, SecureWebSocket>;
  using std::enable_shared_from_this<WebSocketChannel<WebSocket>>::shared_from_this;

  WebSocketChannel(tcp::socket socket, std::string sessionId, std::shared_ptr<const ChannelLimits> limits,
                   WebSocketAcceptor::OnOpened onOpened)
      : limits_(std::move(limits)),
        ws_(makeStream(std::move(socket), *limits_)),
        sessionId_(std::move(sessionId)),
        onOpened_(std::move(onOpened)),
        intake_(limits_) {
    boost::system::error_code ec;
    const auto remote = beast::get_lowest_layer(ws_).remote_endpoint(ec);
    remote_ = ec ? "unknown" : remote.address().to_string() + ":" + std::to_string(remote.port());
    beast::get_lowest_layer(ws_).set_option(tcp::no_delay(true), ec);
  }

  static WebSocket makeStream(tcp::socket socket, const ChannelLimits& limits) {
    if constexpr (kSecure) {
      return WebSocket(std::move(socket), *limits.tls);
    } else {
      return WebSocket(std::move(socket));
    }
  }

  void handshake() {
    deadline_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(limits_->handshakeTimeoutSeconds)));
    deadline_.async_wait([self = shared_from_this()](const beast::error_code& ec) {
      if (!ec && !self->open_) self->shutdown();
    });
    if constexpr (kSecure) {
      ws_.next_layer().async_handshake(asio::ssl::stream_base::server,
                                       [self = shared_from_this()](const beast::error_code& ec) {
                                         self->handshakeOver();
                                         if (ec) return self->shutdown();
                                         self->readRequest();
                                       });
    } else {
      readRequest();
    }
  }

  void readRequest() {
    // The request must be small; a peer cannot make the server buffer more than this.
    parser_.emplace();
    parser_->header_limit(8 * 1024);
    parser_->body_limit(0);
    http::async_read(ws_.next_layer(), httpBuffer_, *parser_,
                     [self = shared_from_this()](const beast::error_code& ec, std::size_t) { self->onRequest(ec); });
  }

  void start(std::weak_ptr<ChannelOwner> owner, std::uint64_t tag) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), owner = std::move(owner), tag]() mutable {
      self->owner_ = std::move(owner);
      self->tag_ = tag;
      self->started_ = true;
      if (self->closed_) return;
      self->doRead();
      if (!self->queue_.empty() && !self->writing_) self->doWrite();
    });
  }

  void send(SharedFrame frame) override {
    if (!frame || frame->empty()) return;
    if (SendBatch::collecting()) {
      if (held_.empty()) SendBatch::join(shared_from_this());
      held_.push_back(std::move(frame));
      return;
    }
    asio::post(ws_.get_executor(),
               [self = shared_from_this(), frame = std::move(frame)]() mutable { self->queue(std::move(frame)); });
  }

  void flushBatch() override {
    if (held_.empty()) return;
    asio::post(ws_.get_executor(), [self = shared_from_this(), frames = std::exchange(held_, {})]() mutable {
      for (auto& frame : frames) self->queue(std::move(frame));
    });
  }

  void registered() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->intake_.registered();
      self->ws_.read_message_max(self->limits_->maxFrameLength + 4);
    });
  }

  void routeRoomFrames(std::shared_ptr<RoomFrameSink> sink) override {
    asio::post(ws_.get_executor(), [self = shared_from_this(), sink = std::move(sink)]() mutable {
      if (!self->closed_) self->intake_.routeRoomFrames(std::move(sink));
    });
  }

  void close() override {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->shutdown(); });
  }

  [[nodiscard]] const std::string& remoteEndPoint() const override { return remote_; }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return bytes_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool isOpen() const override { return !closedFlag_.load(); }

 private:
  void onRequest(const beast::error_code& ec) {
    if (ec) return shutdown();
    auto request = parser_->release();
    parser_.reset();
    if (!websocket::is_upgrade(request) || request.target() != kPath) return shutdown();
    ws_.binary(true);
    ws_.read_message_max(intake_.maxFrameLength() + 4);
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.async_accept(request, [self = shared_from_this()](const beast::error_code& e) { self->onAccept(e); });
  }

  void onAccept(const beast::error_code& ec) {
    if (ec) return shutdown();
    httpBuffer_.clear();  // the upgrade request is done with: its memory goes
    httpBuffer_.shrink_to_fit();
    open_ = true;
    deadline_.cancel();
    onOpened_(sessionId_, shared_from_this());
    onOpened_ = nullptr;
  }

  // Message bytes as they come, as over a plain stream: while no frame is unfinished the
  // read lands in the session's own few bytes, so a quiet session holds no read buffer;
  // behind an unfinished frame it goes straight into the receive buffer, which lets go of
  // the memory of a large message once its frame is out.
  void doRead() {
    std::span<std::uint8_t> room(firstBytes_);
    readInBuffer_ = intake_.holdsUnfinishedFrame();
    if (readInBuffer_) {
      room = intake_.room(limits_->readBufferSize);
    } else {
      intake_.release();
    }
    ws_.async_read_some(
        asio::buffer(room.data(), room.size()),
        [self = shared_from_this()](const beast::error_code& ec, std::size_t n) { self->onRead(ec, n); });
  }

  void onRead(const beast::error_code& ec, std::size_t n) {
    if (closed_) return;
    if (ec) {
      fail(ec == websocket::error::closed ? std::string("closed by peer") : ec.message());
      return;
    }
    bytes_.fetch_add(n, std::memory_order_relaxed);
    const auto reason = readInBuffer_
                            ? intake_.takeRead(n, owner_, tag_)
                            : intake_.take(std::span<const std::uint8_t>(firstBytes_.data(), n), owner_, tag_);
    if (reason) {
      fail(*reason);
      return;
    }
    doRead();
  }

  // Strand: one frame into the bounded queue; the session fails past its limit.
  void queue(SharedFrame frame) {
    if (closed_) return;
    queuedBytes_ += frame->size();
    if (queuedBytes_ > limits_->maxSendQueueBytes) {
      fail("send queue above " + std::to_string(limits_->maxSendQueueBytes) + " bytes");
      return;
    }
    queue_.push_back(std::move(frame));
    if (open_ && !writing_) doWrite();
  }

  void doWrite() {
    writing_ = true;
    ws_.async_write(asio::buffer(*queue_.front()),
                    [self = shared_from_this()](const beast::error_code& ec, std::size_t) { self->onWrite(ec); });
  }

  void onWrite(const beast::error_code& ec) {
    writing_ = false;
    if (closed_) return;
    if (ec) {
      fail("write failed: " + ec.message());
      return;
    }
    queuedBytes_ -= queue_.front()->size();
    queue_.pop_front();
    if (!queue_.empty()) doWrite();
  }

  // Strand, once per TLS handshake, whether it completed or failed (the peer left, the
  // deadline closed the socket): its state is freed now, and after a burst of them the heap
  // trim gives the pages back.
  void handshakeOver() {
    if (limits_->heapTrim) limits_->heapTrim->handshakeEnded();
  }

  void fail(const std::string& reason) {
    if (closed_) return;
    if (started_) intake_.reportClosed(owner_, tag_, reason);
    shutdown();
  }

  void shutdown() {
    if (closed_) return;
    closed_ = true;
    closedFlag_ = true;
    queue_.clear();
    queuedBytes_ = 0;
    onOpened_ = nullptr;
    deadline_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close(ignored);
  }

  std::shared_ptr<const ChannelLimits> limits_;  // holds the TLS context ws_ uses
  WebSocket ws_;
  asio::steady_timer deadline_{ws_.get_executor()};  // the handshakes' deadline
  const std::string sessionId_;
  WebSocketAcceptor::OnOpened onOpened_;
  std::string remote_;
  ChannelIntake intake_;
  beast::flat_buffer httpBuffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  static constexpr std::size_t kFirstReadBytes = 256;  // most messages fit whole
  std::array<std::uint8_t, kFirstReadBytes> firstBytes_{};
  bool readInBuffer_ = false;          // the read in flight lands in the receive buffer
  std::weak_ptr<ChannelOwner> owner_;  // strand only, like everything below
  std::uint64_t tag_ = 0;
  FrameQueue queue_;
  std::size_t queuedBytes_ = 0;
  bool open_ = false;  // handshake done
  bool started_ = false;
  bool writing_ = false;
  bool closed_ = false;
  std::atomic<bool> closedFlag_{false};
  std::atomic<std::uint64_t> bytes_{0};
  std::vector<SharedFrame> held_;  // the open send batch's frames (the batch's thread only)
};

}  // namespace

WebSocketAcceptor::WebSocketAcceptor(asio::io_context& context, const std::string& address, int port,
                                     std::shared_ptr<const ChannelLimits> limits, OnOpened onOpened, OnError onError)
    : listener_(ListeningSocket::open(
          context, address, port,
          // Accepts come one at a time, so the session counter needs no lock.
          [limits = std::move(limits), onOpened = std::move(onOpened),
           sessions = std::uint64_t{0}](tcp::socket socket) mutable {
            const std::string id = "ws-" + std::to_string(++sessions);
            if (limits->tls) {
              std::make_shared<WebSocketChannel<SecureWebSocket>>(std::move(socket), id, limits, onOpened)->handshake();
            } else {
              std::make_shared<WebSocketChannel<PlainWebSocket>>(std::move(socket), id, limits, onOpened)->handshake();
            }
          },
          std::move(onError))) {}

WebSocketAcceptor::~WebSocketAcceptor() { stop(); }

int WebSocketAcceptor::port() const { return listener_->port(); }

void WebSocketAcceptor::stop() { listener_->close(); }

}  // namespace Corvane::detail
