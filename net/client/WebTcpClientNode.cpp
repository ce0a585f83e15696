#include "net/client/WebTcpClientNode.hpp"

#include "net/client/detail/NodeReport.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/client/detail/StreamIntake.hpp"
#include "net/client/detail/WriteQueue.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <atomic>

namespace Corvane {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using asio::ip::tcp;

struct WebTcpClientNode::Impl : std::enable_shared_from_this<WebTcpClientNode::Impl> {
  Impl(detail::NodeReport report, const NodeSettings& settings)
      : strand(asio::make_strand(settings.workers->context())),
        resolver(strand),
        ws(strand),
        report(std::move(report)),
        intake(settings.maxFrameLength),
        sendQueue(settings.maxSendQueueBytes) {
    // One message may carry several frames, never more than two of the largest.
    ws.read_message_max(2 * (settings.maxFrameLength + 4));
  }

  asio::strand<asio::io_context::executor_type> strand;
  tcp::resolver resolver;
  websocket::stream<beast::tcp_stream> ws;
  detail::NodeReport report;
  beast::flat_buffer readBuffer;
  detail::StreamIntake intake;
  detail::WriteQueue sendQueue;  // strand only
  std::string host;
  bool isSocketConnected = false;  // strand only
  bool closed = false;             // strand only
  std::atomic<std::uint64_t> bytes{0};

  void start(std::string h, int port) {
    host = std::move(h) + ":" + std::to_string(port);
    resolver.async_resolve(
        host.substr(0, host.rfind(':')), std::to_string(port),
        [self = shared_from_this()](const boost::system::error_code& ec, tcp::resolver::results_type results) {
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
        results,
        [self = shared_from_this()](const boost::system::error_code& e, const tcp::endpoint&) { self->onConnect(e); });
  }

  void onConnect(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) {
      report.connectFailed("ERROR :: " + ec.message());
      return;
    }
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true));
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws.async_handshake(host, kPath,
                       [self = shared_from_this()](const boost::system::error_code& e) { self->onHandshake(e); });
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
    ws.async_read(readBuffer,
                  [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) {
      close();
      report.closed(ec == websocket::error::closed ? "WebSocket closed" : "WebSocket error: " + ec.message());
      return;
    }
    const auto data = readBuffer.cdata();
    const std::span<const std::uint8_t> message(static_cast<const std::uint8_t*>(data.data()), data.size());
    bytes += message.size();
    auto refused = intake.take(message, report);
    readBuffer.consume(readBuffer.size());
    if (refused) {
      close();
      report.closed(std::move(*refused));
      return;
    }
    doRead();
  }

  void send(std::vector<std::uint8_t> frame) {
    if (closed) return;
    switch (sendQueue.push(std::move(frame), isSocketConnected)) {
      case detail::WriteQueue::Pushed::writeNow:
        doWrite();
        break;
      case detail::WriteQueue::Pushed::queued:
        break;
      case detail::WriteQueue::Pushed::full:
        const std::string reason = sendQueue.fullReason();
        close();
        report.closed(reason);
        break;
    }
  }

  void doWrite() {
    ws.async_write(asio::buffer(sendQueue.front()), [self = shared_from_this()](const boost::system::error_code& ec,
                                                                                std::size_t) { self->onWrite(ec); });
  }

  void onWrite(const boost::system::error_code& ec) {
    if (closed) return;
    if (ec) report.sendFailed(ec.message());
    if (sendQueue.written(ec.failed())) doWrite();
  }

  void close() {
    if (closed) return;
    closed = true;
    isSocketConnected = false;
    resolver.cancel();
    beast::get_lowest_layer(ws).close();
    sendQueue.clear();
    intake.clear();
  }
};

WebTcpClientNode::WebTcpClientNode(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings)
    : impl_(std::make_shared<Impl>(detail::NodeReport{std::move(instance), tag}, settings)) {}

WebTcpClientNode::~WebTcpClientNode() { Close(); }

void WebTcpClientNode::Connect(const std::string& host, int port) {
  asio::post(impl_->strand, [impl = impl_, host, port] { impl->start(host, port); });
}

void WebTcpClientNode::SendData(std::vector<std::uint8_t> frame) {
  asio::post(impl_->strand, [impl = impl_, frame = std::move(frame)]() mutable { impl->send(std::move(frame)); });
}

void WebTcpClientNode::Close() {
  asio::post(impl_->strand, [impl = impl_] { impl->close(); });
}

std::uint64_t WebTcpClientNode::bytesReceived() const { return impl_->bytes; }

}  // namespace Corvane
