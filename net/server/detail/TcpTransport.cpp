#include "net/server/detail/TcpAcceptor.hpp"
#include "net/server/detail/ChannelIntake.hpp"
#include "net/server/detail/FrameQueue.hpp"
#include "net/server/detail/ListeningSocket.hpp"
#include "net/server/detail/ReadinessSet.hpp"
#include "net/server/detail/SendBatch.hpp"
#include "net/server/detail/TlsTcpChannel.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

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

std::string errorText(int error) { return std::strerror(error); }

// One accepted stream socket, driven by its readiness set: the set's pass reads it once per
// edge (until a short read or EAGAIN) and writes what waits when the kernel takes bytes
// again; its control work (start, registration, close, failure) runs on the set's strand as
// well. Writes go straight to the socket from the thread that sends (the main thread or a
// room loop) while nothing is pending; inside a send batch they are held back (without the
// lock: only the batch's thread touches them) until the batch closes and go out in one
// gathered write. What the kernel does not take waits in a bounded queue that the next
// write readiness drains. `writeLock_` guards the queue and the descriptor's life, so a close on
// the strand never races a send.
class TcpChannel final : public FrameChannel,
                         public SendBatch::Member,
                         public ReadinessSet::Member,
                         public std::enable_shared_from_this<TcpChannel> {
 public:
  TcpChannel(tcp::socket socket, ReadinessSet& readiness, std::shared_ptr<const ChannelLimits> limits)
      : readiness_(readiness), limits_(std::move(limits)), remote_(endPointText(socket)), intake_(limits_) {
    // The kernel keeps its own (auto-tuned) socket buffers: pinning them to the read size
    // throttles a busy link, such as a master's, to a few frames per round trip.
    boost::system::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    // From here on the readiness set watches the descriptor, not the io_context's reactor.
    fd_ = socket.release(ec);
    if (ec) {
      releaseError_ = "cannot take the socket over: " + ec.message();
      fd_ = -1;
      closed_ = true;
      return;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0)
      releaseError_ = "cannot make the socket non-blocking";
  }

  ~TcpChannel() override {
    if (!closed_) ::close(fd_);
  }

  TcpChannel(const TcpChannel&) = delete;
  TcpChannel& operator=(const TcpChannel&) = delete;

  void start(std::weak_ptr<ChannelOwner> owner, std::uint64_t tag) override {
    asio::post(readiness_.executor(), [self = shared_from_this(), owner = std::move(owner), tag] {
      if (self->readClosed_) return;
      self->owner_ = owner;
      self->tag_ = tag;
      std::string failure = self->releaseError_;
      if (failure.empty()) failure = self->readiness_.add(self->fd_, self);
      if (!failure.empty()) self->fail(failure);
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
      if (pending_.empty()) {
        const ssize_t n = ::send(fd_, frame->data(), frame->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(frame->size())) return;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          failure = "write failed: " + errorText(errno);
        } else {
          failure = queue(std::move(frame), n > 0 ? static_cast<std::size_t>(n) : 0);
          // The kernel took part of the frame: the next try meets a full buffer (EAGAIN),
          // which the write readiness edge answers.
          if (failure.empty() && n > 0) failure = writeGathered();
        }
      } else {
        failure = queue(std::move(frame), 0);  // whoever owns the queue's write takes it with the rest
      }
    }
    if (!failure.empty()) failLater(failure);
  }

  // Batch thread: holds a frame back until the batch closes, without the lock (only that
  // thread touches what is held); the channel joins the batch with its first frame.
  void hold(SharedFrame frame) {
    if (heldOverLimit_ || !open_.load(std::memory_order_relaxed)) return;
    heldBytes_ += frame->size();
    if (heldBytes_ > limits_->maxSendQueueBytes) {
      heldOverLimit_ = true;
      failLater(queueFullText());
      return;
    }
    if (held_.empty()) SendBatch::join(shared_from_this());
    held_.push_back(std::move(frame));
  }

  [[nodiscard]] std::string queueFullText() const {
    return "send queue above " + std::to_string(limits_->maxSendQueueBytes) + " bytes";
  }

  // The batch closed: one gathered write of what it held back, made here when the main
  // thread runs the socket work, else on the set's strand, so that the system calls of a
  // busy turn spread over the socket workers instead of holding up the rooms' thread.
  void flushBatch() override {
    std::string failure = flushHeld();
    if (!failure.empty()) failLater(failure);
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
    const bool writeOwned = !pending_.empty();  // a handed-over write or the write readiness takes them
    if (!writeOwned) pendingOffset_ = 0;
    for (auto& frame : held_) pending_.push_back(std::move(frame));
    held_.clear();
    if (held_.capacity() > kMaxGather) std::vector<SharedFrame>().swap(held_);
    if (writeOwned || pending_.empty()) return {};
    if (limits_->writeOnWorkers) {
      asio::post(readiness_.executor(), [self = shared_from_this()] { self->writeWhenReady(); });
      return {};
    }
    return writeGathered();
  }

  void registered() override {
    asio::post(readiness_.executor(), [self = shared_from_this()] { self->intake_.registered(); });
  }

  void routeRoomFrames(std::shared_ptr<RoomFrameSink> sink) override {
    asio::post(readiness_.executor(), [self = shared_from_this(), sink = std::move(sink)]() mutable {
      if (!self->readClosed_) self->intake_.routeRoomFrames(std::move(sink));
    });
  }

  void close() override {
    asio::post(readiness_.executor(), [self = shared_from_this()] { self->shutdown(); });
  }

  [[nodiscard]] const std::string& remoteEndPoint() const override { return remote_; }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return bytes_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool isOpen() const override { return open_.load(); }

  // Strand: the set's pass. Reads first, so that a peer that closed while a write waits is
  // heard as closed, then writes what waits when the kernel takes bytes again.
  bool onReady(std::uint32_t events) override {
    if (readClosed_) return false;
    bool readOn = false;
    if ((events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0) readOn = readAll();
    if (!readClosed_ && (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0) writeWhenReady();
    return readOn && !readClosed_;
  }

 private:
  // Under writeLock_: queues the rest of `frame` behind what waits, past `offset` bytes the
  // kernel already took; returns the failure when the queue passes its bound.
  std::string queue(SharedFrame frame, std::size_t offset) {
    pendingBytes_ += frame->size() - offset;
    if (pendingBytes_ > limits_->maxSendQueueBytes) return queueFullText();
    if (pending_.empty()) pendingOffset_ = offset;
    pending_.push_back(std::move(frame));
    return {};
  }

  // Under writeLock_: gathered writes of the queue until it is empty or the kernel's buffer is
  // full (EAGAIN); the write readiness edge that follows a full buffer brings the rest.
  // Returns the failure, if any.
  std::string writeGathered() {
    while (!pending_.empty()) {
      std::array<iovec, kMaxGather> parts;  // the first `count` are filled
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
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
        return "write failed: " + errorText(errno);
      }
      consumeWritten(static_cast<std::size_t>(n));
    }
    return {};
  }

  // Strand: the kernel takes bytes again (or a batch's write was handed over): writes what waits.
  void writeWhenReady() {
    if (readClosed_) return;
    std::string failure;
    {
      std::lock_guard guard(writeLock_);
      if (closed_ || pending_.empty()) return;
      failure = writeGathered();
    }
    if (!failure.empty()) fail(failure);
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

  // Strand: reads what the edge announced. While no frame is unfinished, the first read
  // lands in the channel's own few bytes, so a quiet connection holds no read buffer. A read
  // that fills them, and any read behind an unfinished frame, goes straight into the receive
  // buffer, where the frames are cut in place and an unfinished one waits for the next
  // read. A short read or EAGAIN ends it: the kernel had nothing more, and whatever comes
  // later raises a new edge. Returns true when the turn's budget ran out first.
  bool readAll() {
    bool intoFirstBytes = !intake_.holdsUnfinishedFrame();
    for (std::size_t reads = 0;;) {
      const std::span<std::uint8_t> room =
          intoFirstBytes ? std::span<std::uint8_t>(firstBytes_) : intake_.room(limits_->readBufferSize);
      const ssize_t n = ::recv(fd_, room.data(), room.size(), MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0) {
        fail(errorText(errno));
        return false;
      }
      if (n == 0) {
        fail("closed by peer");
        return false;
      }
      ++reads;
      const auto count = static_cast<std::size_t>(n);
      bytes_.fetch_add(count, std::memory_order_relaxed);
      const auto reason = intoFirstBytes
                              ? intake_.take(std::span<const std::uint8_t>(firstBytes_.data(), count), owner_, tag_)
                              : intake_.takeRead(count, owner_, tag_);
      if (reason) {
        fail(*reason);
        return false;
      }
      if (count < room.size()) break;
      intoFirstBytes = false;
      if (reads == kReadsPerTurn) return true;  // the socket may hold more: read on in the next pass
    }
    if (!intake_.holdsUnfinishedFrame()) intake_.release();
    return false;
  }

  // Any thread: the failure is handled on the strand.
  void failLater(std::string failure) {
    asio::post(readiness_.executor(),
               [self = shared_from_this(), failure = std::move(failure)] { self->fail(failure); });
  }

  // Strand: the channel ends on its own; the owner hears it once, then it closes.
  void fail(const std::string& reason) {
    if (readClosed_) return;
    intake_.reportClosed(owner_, tag_, reason);
    shutdown();
  }

  // Strand.
  void shutdown() {
    if (readClosed_) return;
    readClosed_ = true;
    open_ = false;
    readiness_.remove(fd_, *this);
    std::lock_guard guard(writeLock_);
    if (closed_) return;  // never taken over
    closed_ = true;
    pending_.clear();
    pendingBytes_ = 0;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
  }

  static constexpr std::size_t kMaxGather = 64;  // frames handed to one write
  // Reads of one connection per pass; a peer that keeps its socket full reads on in the
  // next pass, after every other ready connection had its turn.
  static constexpr std::size_t kReadsPerTurn = 16;

  ReadinessSet& readiness_;
  std::shared_ptr<const ChannelLimits> limits_;
  const std::string remote_;
  std::string releaseError_;  // set once in the constructor: the channel fails as it starts

  // The set's strand only, down to readClosed_.
  static constexpr std::size_t kFirstReadBytes = 256;  // most messages fit whole
  std::array<std::uint8_t, kFirstReadBytes> firstBytes_{};
  ChannelIntake intake_;
  std::weak_ptr<ChannelOwner> owner_;
  std::uint64_t tag_ = 0;
  bool readClosed_ = false;

  std::mutex writeLock_;  // guards everything down to closed_, and the descriptor's life
  int fd_ = -1;           // written only in the constructor
  FrameQueue pending_;
  std::size_t pendingOffset_ = 0;  // bytes of the front frame already written
  std::size_t pendingBytes_ = 0;
  bool closed_ = false;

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
          [&context, limits = std::move(limits), onAccepted = std::move(onAccepted)](tcp::socket socket) {
            if (limits->tls) {
              onAccepted(makeTlsTcpChannel(std::move(socket), limits));
            } else {
              onAccepted(std::make_shared<TcpChannel>(std::move(socket), ReadinessSet::forContext(context), limits));
            }
          },
          std::move(onError))) {}

TcpAcceptor::~TcpAcceptor() { stop(); }

int TcpAcceptor::port() const { return listener_->port(); }

void TcpAcceptor::stop() { listener_->close(); }

}  // namespace Corvane::detail
