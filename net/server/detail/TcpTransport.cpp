#include "net/server/detail/TcpAcceptor.hpp"
#include "net/server/detail/ChannelIntake.hpp"
#include "net/server/detail/FrameQueue.hpp"
#include "net/server/detail/ListeningSocket.hpp"
#include "net/server/detail/SendBatch.hpp"
#include "net/server/detail/TlsTcpChannel.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <sys/socket.h>
#include <sys/uio.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

std::string endPointText(const tcp::socket& socket) {
  boost::system::error_code ec;
  const auto remote = socket.remote_endpoint(ec);
  if (ec) return "unknown";
  return remote.address().to_string() + ":" + std::to_string(remote.port());
}

// One accepted stream socket. Reads run on its strand. Writes go straight to the socket
// from the thread that sends (the main thread) while nothing is pending; inside a send
// batch they are held back (without the lock: only the batch's thread touches them) until
// the batch closes and go out in one gathered write. What the kernel
// does not take waits in a bounded queue that an asynchronous write on the strand drains.
// `writeLock_` guards the queue and the descriptor's life, so a close on the strand never
// races a send.
class TcpChannel final : public FrameChannel,
                         public SendBatch::Member,
                         public std::enable_shared_from_this<TcpChannel> {
 public:
  TcpChannel(tcp::socket socket, std::shared_ptr<const ChannelLimits> limits)
      : socket_(std::move(socket)),
        fd_(socket_.native_handle()),
        limits_(std::move(limits)),
        remote_(endPointText(socket_)),
        intake_(limits_) {
    // The kernel keeps its own (auto-tuned) socket buffers: pinning them to the read size
    // throttles a busy link, such as a master's, to a few frames per round trip.
    boost::system::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    // The reads that follow a full first read must not block the strand.
    socket_.non_blocking(true, ignored);
  }

  void start(std::weak_ptr<ChannelOwner> owner, std::uint64_t tag) override {
    {
      std::lock_guard guard(writeLock_);
      owner_ = owner;
      tag_ = tag;
    }
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->readClosed_) return;
      self->doRead();
    });
  }

  void send(SharedFrame frame) override {
    if (!frame || frame->empty()) return;
    if (SendBatch::collecting()) {
      hold(std::move(frame));
      return;
    }
    std::string failure;
    {
      std::lock_guard guard(writeLock_);
      if (closed_) return;
      std::size_t offset = 0;
      if (pending_.empty()) {
        const ssize_t n = ::send(fd_, frame->data(), frame->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(frame->size())) return;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          failure = std::string("write failed: ") + std::strerror(errno);
        } else {
          offset = n > 0 ? static_cast<std::size_t>(n) : 0;
        }
      }
      if (failure.empty()) {
        pendingBytes_ += frame->size() - offset;
        if (pendingBytes_ > limits_->maxSendQueueBytes) {
          failure = queueFullText();
        } else {
          if (pending_.empty()) pendingOffset_ = offset;
          pending_.push_back(std::move(frame));
          if (!waitingWritable_) {  // else the asynchronous write takes it with the rest
            waitingWritable_ = true;
            asio::post(socket_.get_executor(), [self = shared_from_this()] { self->writePending(); });
          }
        }
      }
    }
    if (!failure.empty()) {
      asio::post(socket_.get_executor(), [self = shared_from_this(), failure] { self->fail(failure); });
    }
  }

  // Batch thread: holds a frame back until the batch closes, without the lock (only that
  // thread touches what is held); the channel joins the batch with its first frame.
  void hold(SharedFrame frame) {
    if (heldOverLimit_ || !open_.load(std::memory_order_relaxed)) return;
    heldBytes_ += frame->size();
    if (heldBytes_ > limits_->maxSendQueueBytes) {
      heldOverLimit_ = true;
      asio::post(socket_.get_executor(),
                 [self = shared_from_this(), failure = queueFullText()] { self->fail(failure); });
      return;
    }
    if (held_.empty()) SendBatch::join(shared_from_this());
    held_.push_back(std::move(frame));
  }

  [[nodiscard]] std::string queueFullText() const {
    return "send queue above " + std::to_string(limits_->maxSendQueueBytes) + " bytes";
  }

  // The batch closed: one gathered write of what it held back, made here when the main
  // thread runs the socket work, else on the channel's strand, so that the system calls of
  // a busy turn spread over the socket workers instead of holding up the rooms' thread.
  void flushBatch() override {
    std::string failure = flushHeld();
    if (!failure.empty()) {
      asio::post(socket_.get_executor(), [self = shared_from_this(), failure] { self->fail(failure); });
    }
  }

  // Batch thread: queues what was held back and writes it (or hands the write over); returns
  // the failure, if any.
  std::string flushHeld() {
    std::lock_guard guard(writeLock_);
    const std::size_t heldBytes = std::exchange(heldBytes_, 0);
    if (closed_) {
      held_.clear();
      return {};
    }
    pendingBytes_ += heldBytes;
    if (pendingBytes_ > limits_->maxSendQueueBytes) {
      held_.clear();
      return queueFullText();
    }
    if (pending_.empty()) pendingOffset_ = 0;
    for (auto& frame : held_) pending_.push_back(std::move(frame));
    held_.clear();
    if (held_.capacity() > kMaxGather) std::vector<SharedFrame>().swap(held_);
    if (waitingWritable_ || pending_.empty()) return {};  // an asynchronous write takes them with the rest
    if (limits_->writeOnWorkers) {
      waitingWritable_ = true;  // new frames wait for the strand's write and go with it
      asio::post(socket_.get_executor(), [self = shared_from_this()] { self->writeHeldBack(); });
      return {};
    }
    return writeGathered();
  }

  // Strand: the gathered write of a batch handed over by the main thread.
  void writeHeldBack() {
    if (readClosed_) return;
    std::string failure;
    {
      std::lock_guard guard(writeLock_);
      waitingWritable_ = false;
      if (closed_ || pending_.empty()) return;
      failure = writeGathered();
    }
    if (!failure.empty()) fail(failure);
  }

  // Under writeLock_, nothing in flight: one gathered write of the queue; a rest the kernel
  // did not take goes to the asynchronous write. Returns the failure, if any.
  std::string writeGathered() {
    std::array<iovec, kMaxGather> parts{};
    std::size_t count = 0;
    std::size_t offset = pendingOffset_;
    for (const auto& frame : pending_) {
      parts[count].iov_base = const_cast<std::uint8_t*>(frame->data() + offset);
      parts[count].iov_len = frame->size() - offset;
      offset = 0;
      if (++count == parts.size()) break;
    }
    msghdr message{};
    message.msg_iov = parts.data();
    message.msg_iovlen = count;
    const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return std::string("write failed: ") + std::strerror(errno);
    if (n > 0) consumeWritten(static_cast<std::size_t>(n));
    if (!pending_.empty()) {
      waitingWritable_ = true;
      asio::post(socket_.get_executor(), [self = shared_from_this()] { self->writePending(); });
    }
    return {};
  }

  void registered() override {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->intake_.registered(); });
  }

  void routeRoomFrames(std::shared_ptr<RoomFrameSink> sink) override {
    asio::post(socket_.get_executor(), [self = shared_from_this(), sink = std::move(sink)]() mutable {
      if (!self->readClosed_) self->intake_.routeRoomFrames(std::move(sink));
    });
  }

  void close() override {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->shutdown(); });
  }

  [[nodiscard]] const std::string& remoteEndPoint() const override { return remote_; }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return bytes_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool isOpen() const override { return open_.load(); }

 private:
  // Strand: hands what waits to an asynchronous write. Asio tries it at once and, when the
  // kernel is full, waits for writability without losing the wake-up.
  void writePending() {
    if (readClosed_) return;
    buffers_.clear();
    {
      std::lock_guard guard(writeLock_);
      if (closed_ || pending_.empty()) {
        waitingWritable_ = false;
        return;
      }
      std::size_t offset = pendingOffset_;
      for (const auto& frame : pending_) {
        buffers_.emplace_back(frame->data() + offset, frame->size() - offset);
        offset = 0;
        if (buffers_.size() == kMaxGather) break;
      }
    }
    asio::async_write(
        socket_, buffers_,
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) { self->onWritten(ec, n); });
  }

  void onWritten(const boost::system::error_code& ec, std::size_t n) {
    if (readClosed_) return;
    if (ec) {
      fail("write failed: " + ec.message());
      return;
    }
    {
      std::lock_guard guard(writeLock_);
      consumeWritten(n);
    }
    writePending();
  }

  // Under writeLock_: drops the `n` bytes the kernel took from the front of the queue.
  void consumeWritten(std::size_t n) {
    pendingBytes_ -= n;
    while (n > 0 && !pending_.empty()) {
      const std::size_t rest = pending_.front()->size() - pendingOffset_;
      if (n < rest) {
        pendingOffset_ += n;
        break;
      }
      n -= rest;
      pending_.pop_front();
      pendingOffset_ = 0;
    }
  }

  // While no frame is unfinished, the read that waits for the peer lands in the channel's
  // own few bytes, so a quiet connection holds no read buffer. A read that fills them, and
  // any read behind an unfinished frame, goes straight into the receive buffer, where the
  // frames are cut in place and an unfinished one waits for the next read.
  void doRead() {
    std::span<std::uint8_t> room(firstBytes_);
    waitingInBuffer_ = intake_.holdsUnfinishedFrame();
    if (waitingInBuffer_) {
      room = intake_.room(limits_->readBufferSize);
    } else {
      intake_.release();
    }
    waitingRoom_ = room.size();
    socket_.async_read_some(
        asio::buffer(room.data(), room.size()),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) { self->onRead(ec, n); });
  }

  void onRead(const boost::system::error_code& ec, std::size_t n) {
    if (readClosed_) return;
    if (ec || n == 0) {
      fail(ec == asio::error::eof || n == 0 ? std::string("closed by peer") : ec.message());
      return;
    }
    std::weak_ptr<ChannelOwner> owner;
    std::uint64_t tag = 0;
    {
      std::lock_guard guard(writeLock_);
      owner = owner_;
      tag = tag_;
    }
    bytes_.fetch_add(n, std::memory_order_relaxed);
    const auto reason = waitingInBuffer_
                            ? intake_.takeRead(n, owner, tag)
                            : intake_.take(std::span<const std::uint8_t>(firstBytes_.data(), n), owner, tag);
    if (!accepted(reason)) return;
    if (n == waitingRoom_) {
      for (;;) {
        const std::span<std::uint8_t> room = intake_.room(limits_->readBufferSize);
        boost::system::error_code readError;
        const std::size_t more = socket_.read_some(asio::buffer(room.data(), room.size()), readError);
        if (readError == asio::error::would_block || readError == asio::error::try_again) break;
        if (readError || more == 0) {
          fail(readError == asio::error::eof || more == 0 ? std::string("closed by peer") : readError.message());
          return;
        }
        bytes_.fetch_add(more, std::memory_order_relaxed);
        if (!accepted(intake_.takeRead(more, owner, tag))) return;
        if (more < room.size()) break;  // a short read emptied the kernel's buffer
      }
    }
    doRead();
  }

  // Strand: false (the channel failed) when the read brought a length above the maximum.
  bool accepted(const std::optional<std::string>& reason) {
    if (!reason) return true;
    fail(*reason);
    return false;
  }

  // Strand: the channel ends on its own; the owner hears it once, then it closes.
  void fail(const std::string& reason) {
    if (readClosed_) return;
    std::weak_ptr<ChannelOwner> owner;
    std::uint64_t tag = 0;
    {
      std::lock_guard guard(writeLock_);
      owner = owner_;
      tag = tag_;
    }
    intake_.reportClosed(owner, tag, reason);
    shutdown();
  }

  // Strand.
  void shutdown() {
    if (readClosed_) return;
    readClosed_ = true;
    open_ = false;
    std::lock_guard guard(writeLock_);
    closed_ = true;
    pending_.clear();
    pendingBytes_ = 0;
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  static constexpr std::size_t kMaxGather = 64;  // frames handed to one write

  tcp::socket socket_;
  const int fd_;
  std::shared_ptr<const ChannelLimits> limits_;
  const std::string remote_;
  static constexpr std::size_t kFirstReadBytes = 256;       // most messages fit whole
  std::array<std::uint8_t, kFirstReadBytes> firstBytes_{};  // strand only, down to readClosed_
  std::vector<asio::const_buffer> buffers_;
  ChannelIntake intake_;
  bool waitingInBuffer_ = false;  // the waiting read lands in the receive buffer, not in firstBytes_
  std::size_t waitingRoom_ = 0;   // the bytes the waiting read may fill
  bool readClosed_ = false;

  std::mutex writeLock_;  // guards everything down to waitingWritable_, and the descriptor's life
  std::weak_ptr<ChannelOwner> owner_;
  std::uint64_t tag_ = 0;
  FrameQueue pending_;
  std::size_t pendingOffset_ = 0;  // bytes of the front frame already written
  std::size_t pendingBytes_ = 0;
  bool closed_ = false;
  bool waitingWritable_ = false;  // an asynchronous write owns the queue

  // Held back while a send batch is open; only the batch's thread touches these.
  std::vector<SharedFrame> held_;
  std::size_t heldBytes_ = 0;
  bool heldOverLimit_ = false;  // the channel is failing for a full queue

  std::atomic<bool> open_{true};
  std::atomic<std::uint64_t> bytes_{0};
};

}  // namespace

TcpAcceptor::TcpAcceptor(asio::io_context& context, const std::string& address, int port,
                         std::shared_ptr<const ChannelLimits> limits, OnAccepted onAccepted, OnError onError)
    : listener_(ListeningSocket::open(
          context, address, port,
          [limits = std::move(limits), onAccepted = std::move(onAccepted)](tcp::socket socket) {
            if (limits->tls) {
              onAccepted(makeTlsTcpChannel(std::move(socket), limits));
            } else {
              onAccepted(std::make_shared<TcpChannel>(std::move(socket), limits));
            }
          },
          std::move(onError))) {}

TcpAcceptor::~TcpAcceptor() { stop(); }

int TcpAcceptor::port() const { return listener_->port(); }

void TcpAcceptor::stop() { listener_->close(); }

}  // namespace Corvane::detail
