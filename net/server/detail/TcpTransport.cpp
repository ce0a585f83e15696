#include "net/server/detail/TcpAcceptor.hpp"

#include "net/shared/ReceiveBuffer.hpp"
#include "net/shared/ThreadManager.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <deque>
#include <stdexcept>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr std::size_t kMaxFramesPerWrite = 64;

std::string endPointText(const tcp::socket& socket) {
  boost::system::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  if (ec) return "unknown";
  return remote.address().to_string() + ":" + std::to_string(remote.port());
}

// One accepted stream socket. Every socket operation runs on its strand.
class TcpChannel final : public FrameChannel, public std::enable_shared_from_this<TcpChannel> {
 public:
  TcpChannel(tcp::socket socket, std::shared_ptr<const ChannelLimits> limits)
      : socket_(std::move(socket)),
        limits_(std::move(limits)),
        remote_(endPointText(socket_)),
        readBuffer_(limits_->readBufferSize),
        frames_(limits_->maxFrameLength) {
    boost::system::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    socket_.set_option(asio::socket_base::receive_buffer_size(static_cast<int>(limits_->readBufferSize)), ignored);
    socket_.set_option(asio::socket_base::send_buffer_size(static_cast<int>(limits_->readBufferSize)), ignored);
  }

  void start(std::weak_ptr<ChannelOwner> owner, std::uint64_t tag) override {
    asio::post(socket_.get_executor(), [self = shared_from_this(), owner = std::move(owner), tag]() mutable {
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
    asio::post(socket_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
      self->enqueue(std::move(frame));
    });
  }

  void close() override {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->shutdown(); });
  }

  [[nodiscard]] const std::string& remoteEndPoint() const override { return remote_; }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return bytes_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool isOpen() const override { return open_.load(); }

 private:
  void enqueue(SharedFrame frame) {
    if (closed_) return;
    queuedBytes_ += frame->size();
    if (queuedBytes_ > limits_->maxSendQueueBytes) {
      fail("send queue above " + std::to_string(limits_->maxSendQueueBytes) + " bytes");
      return;
    }
    queue_.push_back(std::move(frame));
    if (started_ && !writing_) doWrite();
  }

  void doRead() {
    socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
      self->onRead(ec, n);
    });
  }

  void onRead(const boost::system::error_code& ec, std::size_t n) {
    if (closed_) return;
    if (ec || n == 0) {
      fail(ec == asio::error::eof || n == 0 ? std::string("closed by peer") : ec.message());
      return;
    }
    bytes_.fetch_add(n, std::memory_order_relaxed);
    bool queued = false;
    const auto result = frames_.append(std::span<const std::uint8_t>(readBuffer_.data(), n), [&](std::span<const std::uint8_t> body) {
      ThreadManager::ExecuteFrameOnMainThread(owner_, tag_, std::vector<std::uint8_t>(body.begin(), body.end()));
      queued = true;
    });
    if (queued && limits_->wake) limits_->wake();
    if (result == ReceiveBuffer::Result::FrameTooLarge) {
      fail("frame length " + std::to_string(frames_.refusedLength()) + " above the maximum of " +
           std::to_string(limits_->maxFrameLength));
      return;
    }
    doRead();
  }

  void doWrite() {
    writing_ = true;
    inFlight_.clear();
    buffers_.clear();
    while (!queue_.empty() && inFlight_.size() < kMaxFramesPerWrite) {
      buffers_.emplace_back(queue_.front()->data(), queue_.front()->size());
      inFlight_.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    asio::async_write(socket_, buffers_, [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
      self->onWrite(ec, n);
    });
  }

  void onWrite(const boost::system::error_code& ec, std::size_t n) {
    writing_ = false;
    if (closed_) return;
    if (ec) {
      fail("write failed: " + ec.message());
      return;
    }
    queuedBytes_ -= n;
    inFlight_.clear();
    if (!queue_.empty()) doWrite();
  }

  // The channel ends on its own: tell the owner once, then close.
  void fail(const std::string& reason) {
    if (closed_) return;
    ThreadManager::ExecuteOnMainThread([owner = owner_, tag = tag_, reason] {
      if (auto o = owner.lock()) o->onChannelClosed(tag, reason);
    });
    if (limits_->wake) limits_->wake();
    shutdown();
  }

  void shutdown() {
    if (closed_) return;
    closed_ = true;
    open_ = false;
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    queue_.clear();
    queuedBytes_ = 0;
  }

  tcp::socket socket_;
  std::shared_ptr<const ChannelLimits> limits_;
  const std::string remote_;
  std::vector<std::uint8_t> readBuffer_;
  ReceiveBuffer frames_;
  std::weak_ptr<ChannelOwner> owner_;  // strand only, like everything below
  std::uint64_t tag_ = 0;
  std::deque<SharedFrame> queue_;
  std::vector<SharedFrame> inFlight_;
  std::vector<asio::const_buffer> buffers_;
  std::size_t queuedBytes_ = 0;  // queued and in flight
  bool started_ = false;
  bool writing_ = false;
  bool closed_ = false;
  std::atomic<bool> open_{true};
  std::atomic<std::uint64_t> bytes_{0};
};

}  // namespace

struct TcpAcceptor::Impl : std::enable_shared_from_this<TcpAcceptor::Impl> {
  Impl(asio::io_context& context, std::shared_ptr<const ChannelLimits> limits, OnAccepted onAccepted, OnError onError)
      : context(context), acceptor(asio::make_strand(context)), limits(std::move(limits)),
        onAccepted(std::move(onAccepted)), onError(std::move(onError)) {}

  void doAccept() {
    acceptor.async_accept(asio::make_strand(context), [self = shared_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !self->acceptor.is_open()) return;
      if (ec) self->onError("accept failed: " + ec.message());
      else self->onAccepted(std::make_shared<TcpChannel>(std::move(socket), self->limits));
      self->doAccept();
    });
  }

  asio::io_context& context;
  tcp::acceptor acceptor;
  std::shared_ptr<const ChannelLimits> limits;
  OnAccepted onAccepted;
  OnError onError;
  int port = 0;
};

TcpAcceptor::TcpAcceptor(asio::io_context& context, const std::string& address, int port,
                         std::shared_ptr<const ChannelLimits> limits, OnAccepted onAccepted, OnError onError)
    : impl_(std::make_shared<Impl>(context, std::move(limits), std::move(onAccepted), std::move(onError))) {
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) throw std::runtime_error("bad listen address '" + address + "'");
  const tcp::endpoint where(ip, static_cast<unsigned short>(port));
  impl_->acceptor.open(where.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(where, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message());
  impl_->port = impl_->acceptor.local_endpoint().port();
  asio::post(impl_->acceptor.get_executor(), [self = impl_] { self->doAccept(); });
}

TcpAcceptor::~TcpAcceptor() { stop(); }

int TcpAcceptor::port() const { return impl_->port; }

void TcpAcceptor::stop() {
  asio::post(impl_->acceptor.get_executor(), [self = impl_] {
    boost::system::error_code ignored;
    self->acceptor.close(ignored);
  });
}

}  // namespace Corvane::detail
