#include "net/server/detail/TlsTcpChannel.hpp"
#include "net/server/detail/ChannelIntake.hpp"

#include "net/shared/ThreadManager.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <deque>
#include <vector>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

class TlsTcpChannel final : public FrameChannel, public std::enable_shared_from_this<TlsTcpChannel> {
 public:
  TlsTcpChannel(tcp::socket socket, std::shared_ptr<const ChannelLimits> limits)
      : limits_(std::move(limits)),
        stream_(std::move(socket), *limits_->tls),
        readBuffer_(limits_->readBufferSize),
        intake_(limits_) {
    boost::system::error_code ec;
    const auto remote = stream_.lowest_layer().remote_endpoint(ec);
    remote_ = ec ? "unknown" : remote.address().to_string() + ":" + std::to_string(remote.port());
    stream_.lowest_layer().set_option(tcp::no_delay(true), ec);
  }

  void start(std::weak_ptr<ChannelOwner> owner, std::uint64_t tag) override {
    asio::post(stream_.get_executor(), [self = shared_from_this(), owner = std::move(owner), tag]() mutable {
      self->owner_ = std::move(owner);
      self->tag_ = tag;
      if (self->closed_) return;
      self->stream_.async_handshake(asio::ssl::stream_base::server,
                                    [self](const boost::system::error_code& ec) { self->onHandshake(ec); });
    });
  }

  void send(SharedFrame frame) override {
    if (!frame || frame->empty()) return;
    asio::post(stream_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
      if (self->closed_) return;
      self->queuedBytes_ += frame->size();
      if (self->queuedBytes_ > self->limits_->maxSendQueueBytes) {
        self->fail("send queue above " + std::to_string(self->limits_->maxSendQueueBytes) + " bytes");
        return;
      }
      self->queue_.push_back(std::move(frame));
      if (self->secured_ && !self->writing_) self->doWrite();
    });
  }

  void registered() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->intake_.registered(); });
  }

  void close() override {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->shutdown(); });
  }

  [[nodiscard]] const std::string& remoteEndPoint() const override { return remote_; }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return bytes_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool isOpen() const override { return !closedFlag_.load(); }

 private:
  static constexpr std::size_t kMaxGather = 64;  // frames handed to one write

  void onHandshake(const boost::system::error_code& ec) {
    if (closed_) return;
    if (ec) {
      fail("TLS handshake failed: " + ec.message());
      return;
    }
    secured_ = true;
    doRead();
    if (!queue_.empty()) doWrite();
  }

  void doRead() {
    stream_.async_read_some(
        asio::buffer(readBuffer_),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) { self->onRead(ec, n); });
  }

  void onRead(const boost::system::error_code& ec, std::size_t n) {
    if (closed_) return;
    if (ec || n == 0) {
      const bool ended = ec == asio::error::eof || ec == asio::ssl::error::stream_truncated || n == 0;
      fail(ended ? std::string("closed by peer") : ec.message());
      return;
    }
    bytes_.fetch_add(n, std::memory_order_relaxed);
    if (auto reason = intake_.take(std::span<const std::uint8_t>(readBuffer_.data(), n), owner_, tag_)) {
      fail(*reason);
      return;
    }
    doRead();
  }

  // Everything queued (up to kMaxGather frames) in one write: TLS packs it into as few
  // records as it can.
  void doWrite() {
    writing_ = true;
    buffers_.clear();
    for (const auto& frame : queue_) {
      buffers_.emplace_back(frame->data(), frame->size());
      if (buffers_.size() == kMaxGather) break;
    }
    asio::async_write(stream_, buffers_, [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
      self->onWrite(ec);
    });
  }

  void onWrite(const boost::system::error_code& ec) {
    writing_ = false;
    if (closed_) return;
    if (ec) {
      fail("write failed: " + ec.message());
      return;
    }
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
      queuedBytes_ -= queue_.front()->size();
      queue_.pop_front();
    }
    if (!queue_.empty()) doWrite();
  }

  // The channel ends on its own; the owner hears it once, then it closes.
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
    closedFlag_ = true;
    queue_.clear();
    queuedBytes_ = 0;
    boost::system::error_code ignored;
    stream_.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.lowest_layer().close(ignored);
  }

  std::shared_ptr<const ChannelLimits> limits_;  // holds the TLS context the stream uses
  asio::ssl::stream<tcp::socket> stream_;
  std::string remote_;
  std::vector<std::uint8_t> readBuffer_;  // strand only, like everything down to writing_
  ChannelIntake intake_;
  std::weak_ptr<ChannelOwner> owner_;
  std::uint64_t tag_ = 0;
  std::deque<SharedFrame> queue_;
  std::vector<asio::const_buffer> buffers_;  // the frames the write in flight holds
  std::size_t queuedBytes_ = 0;
  bool secured_ = false;  // handshake done
  bool writing_ = false;
  bool closed_ = false;
  std::atomic<bool> closedFlag_{false};
  std::atomic<std::uint64_t> bytes_{0};
};

}  // namespace

std::shared_ptr<FrameChannel> makeTlsTcpChannel(tcp::socket socket, std::shared_ptr<const ChannelLimits> limits) {
  return std::make_shared<TlsTcpChannel>(std::move(socket), std::move(limits));
}

}  // namespace Corvane::detail
