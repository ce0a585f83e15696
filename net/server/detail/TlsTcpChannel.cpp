#include "net/server/detail/TlsTcpChannel.hpp"
#include "net/server/detail/ChannelIntake.hpp"
#include "net/server/detail/FrameQueue.hpp"
#include "net/server/detail/HandshakeHeapTrim.hpp"
#include "net/server/detail/SendBatch.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// OpenSSL's socket BIO writes with write(2), which raises SIGPIPE on a peer that went away;
// this one sends with MSG_NOSIGNAL and otherwise behaves the same (non-blocking, retry
// flags on EAGAIN). The descriptor is the BIO's number, as with BIO_s_socket.
int bioWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t n = ::send(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))), data,
                           static_cast<std::size_t>(size), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

int bioRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t n = ::recv(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))), data,
                           static_cast<std::size_t>(size), MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

long bioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

const BIO_METHOD* socketMethod() {
  static const BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "no-signal socket");
    BIO_meth_set_write(m, bioWrite);
    BIO_meth_set_read(m, bioRead);
    BIO_meth_set_ctrl(m, bioControl);
    return m;
  }();
  return method;
}

// OpenSSL's reason for the last failure on this thread, or the system's.
std::string lastErrorText(int sslError) {
  const unsigned long code = ERR_get_error();
  if (code != 0) {
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
  }
  if (sslError == SSL_ERROR_SYSCALL && errno != 0) return std::strerror(errno);
  return "TLS error " + std::to_string(sslError);
}

// A TLS stream client driven straight on OpenSSL over the non-blocking socket: the channel
// waits for readiness without a buffer and reads and writes through the TLS session only
// when the socket is ready. OpenSSL lets go of its record buffers between records, so a
// quiet channel holds its session and little else. Everything but send() and the batch's
// hold() runs on the socket's strand. Frames wait in a bounded queue; a write packs what
// waits (up to one record) into one TLS record, so a send batch leaves in one system call.
class TlsTcpChannel final : public FrameChannel,
                            public SendBatch::Member,
                            public std::enable_shared_from_this<TlsTcpChannel> {
 public:
  TlsTcpChannel(tcp::socket socket, std::shared_ptr<const ChannelLimits> limits)
      : limits_(std::move(limits)), socket_(std::move(socket)), intake_(limits_) {
    boost::system::error_code ec;
    const auto remote = socket_.remote_endpoint(ec);
    remote_ = ec ? "unknown" : remote.address().to_string() + ":" + std::to_string(remote.port());
    socket_.set_option(tcp::no_delay(true), ec);
    socket_.non_blocking(true, ec);
    ssl_.reset(SSL_new(limits_->tls->native_handle()));
    BIO* bio = ssl_ ? BIO_new(socketMethod()) : nullptr;
    if (bio) {
      BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(socket_.native_handle())));
      BIO_set_init(bio, 1);
      SSL_set_bio(ssl_.get(), bio, bio);
      SSL_set_mode(ssl_.get(),
                   SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
      SSL_set_read_ahead(ssl_.get(), 1);  // a record's header and body in one read
      SSL_set_accept_state(ssl_.get());
    }
  }

  void start(std::weak_ptr<ChannelOwner> owner, std::uint64_t tag) override {
    asio::post(socket_.get_executor(), [self = shared_from_this(), owner = std::move(owner), tag]() mutable {
      self->owner_ = std::move(owner);
      self->tag_ = tag;
      if (self->closed_) return;
      if (!SSL_get_rbio(self->ssl_.get())) {
        self->fail("TLS session could not be made");
        return;
      }
      self->handshake();
    });
  }

  void send(SharedFrame frame) override {
    if (!frame || frame->empty()) return;
    if (SendBatch::collecting()) {
      hold(std::move(frame));
      return;
    }
    asio::post(socket_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
      if (self->closed_ || !self->enqueue(std::move(frame))) return;
      self->writeWhenReady();
    });
  }

  // The batch closed: what it held reaches the strand in one hand-over and leaves together.
  void flushBatch() override {
    heldBytes_ = 0;
    asio::post(socket_.get_executor(), [self = shared_from_this(), frames = std::move(held_)]() mutable {
      if (self->closed_) return;
      for (auto& frame : frames) {
        if (!self->enqueue(std::move(frame))) return;
      }
      self->writeWhenReady();
    });
    held_ = {};
  }

  void routeRoomFrames(std::shared_ptr<RoomFrameSink> sink) override {
    asio::post(socket_.get_executor(), [self = shared_from_this(), sink = std::move(sink)]() mutable {
      if (!self->closed_) self->intake_.routeRoomFrames(std::move(sink));
    });
  }

  void registered() override {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->intake_.registered(); });
  }

  void close() override {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->shutdown(); });
  }

  [[nodiscard]] const std::string& remoteEndPoint() const override { return remote_; }
  [[nodiscard]] std::uint64_t bytesReceived() const override { return bytes_.load(std::memory_order_relaxed); }
  [[nodiscard]] bool isOpen() const override { return !closedFlag_.load(); }

 private:
  struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };

  static constexpr std::size_t kRecordBytes = 16 * 1024;  // the most one TLS record carries
  static constexpr std::size_t kFirstReadBytes = 256;     // most messages fit whole

  // Batch thread: holds a frame back until the batch closes, without the lock (only that
  // thread touches what is held); the channel joins the batch with its first frame.
  void hold(SharedFrame frame) {
    if (heldOverLimit_ || closedFlag_.load(std::memory_order_relaxed)) return;
    heldBytes_ += frame->size();
    if (heldBytes_ > limits_->maxSendQueueBytes) {
      heldOverLimit_ = true;
      asio::post(socket_.get_executor(), [self = shared_from_this()] { self->fail(self->queueFullText()); });
      return;
    }
    if (held_.empty()) SendBatch::join(shared_from_this());
    held_.push_back(std::move(frame));
  }

  [[nodiscard]] std::string queueFullText() const {
    return "send queue above " + std::to_string(limits_->maxSendQueueBytes) + " bytes";
  }

  // Strand: queues one frame; false (the channel failed) past the queue's limit.
  bool enqueue(SharedFrame frame) {
    queuedBytes_ += frame->size();
    if (queuedBytes_ > limits_->maxSendQueueBytes) {
      fail(queueFullText());
      return false;
    }
    queue_.push_back(std::move(frame));
    return true;
  }

  // Strand: one step of the handshake; it goes on when the socket is ready for it.
  void handshake() {
    handshakeBegun_ = true;
    ERR_clear_error();
    const int r = SSL_do_handshake(ssl_.get());
    if (r == 1) {
      secured_ = true;
      handshakeOver();
      writeWhenReady();
      readAvailable();  // the client's first records may have come with its last handshake message
      return;
    }
    const int error = SSL_get_error(ssl_.get(), r);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      socket_.async_wait(error == SSL_ERROR_WANT_READ ? tcp::socket::wait_read : tcp::socket::wait_write,
                         [self = shared_from_this()](const boost::system::error_code& ec) {
                           if (self->closed_) return;
                           if (ec) {
                             self->fail("TLS handshake failed: " + ec.message());
                             return;
                           }
                           self->handshake();
                         });
      return;
    }
    fail("TLS handshake failed: " + lastErrorText(error));
  }

  // Strand: the waiting read holds no buffer; the receive buffer lets go of its memory too
  // unless a frame is unfinished.
  void waitReadable() {
    if (!intake_.holdsUnfinishedFrame()) intake_.release();
    socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](const boost::system::error_code& ec) {
      if (self->closed_) return;
      if (ec) {
        self->fail(ec.message());
        return;
      }
      self->readAvailable();
    });
  }

  // Strand: reads every record the socket holds, until the socket has no more (the wait for
  // readiness that follows sees only bytes that come later). While no frame is unfinished
  // the first read lands in a few bytes of the stack; the rest go straight into the
  // receive buffer.
  void readAvailable() {
    std::array<std::uint8_t, kFirstReadBytes> first;
    for (bool firstRead = true;; firstRead = false) {
      // OpenSSL takes its record buffer before it tries the socket and would keep it over
      // the wait that follows; a look at the socket first keeps a quiet channel without it.
      if (!SSL_has_pending(ssl_.get()) && !socketHasBytes()) break;
      const bool intoBuffer = !firstRead || intake_.holdsUnfinishedFrame();
      const std::span<std::uint8_t> room =
          intoBuffer ? intake_.room(limits_->readBufferSize) : std::span<std::uint8_t>(first);
      ERR_clear_error();
      const int n = SSL_read(ssl_.get(), room.data(), static_cast<int>(std::min<std::size_t>(room.size(), INT_MAX)));
      if (n > 0) {
        bytes_.fetch_add(static_cast<std::size_t>(n), std::memory_order_relaxed);
        const std::size_t got = static_cast<std::size_t>(n);
        const auto reason = intoBuffer ? intake_.takeRead(got, owner_, tag_)
                                       : intake_.take(std::span<const std::uint8_t>(first.data(), got), owner_, tag_);
        if (reason) {
          fail(*reason);
          return;
        }
        continue;
      }
      const int error = SSL_get_error(ssl_.get(), n);
      if (error == SSL_ERROR_WANT_READ) break;
      if (error == SSL_ERROR_WANT_WRITE) {  // a renegotiation step: wait until it can write
        socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const boost::system::error_code& ec) {
          if (self->closed_) return;
          if (ec) {
            self->fail(ec.message());
            return;
          }
          self->readAvailable();
        });
        return;
      }
      const bool ended = error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) ||
                         ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
      fail(ended ? std::string("closed by peer") : lastErrorText(error));
      return;
    }
    waitReadable();
    // A write that waited for the peer's records (a renegotiation) may go on now.
    if (writeWantsRead_) {
      writeWantsRead_ = false;
      writeWhenReady();
    }
  }

  // Strand: whether a read would find bytes (or the peer's end, or an error, which the
  // TLS read then reports).
  [[nodiscard]] bool socketHasBytes() {
    std::uint8_t byte = 0;
    const ssize_t n = ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }

  // Strand: writes what waits unless a write already waits for the socket.
  void writeWhenReady() {
    if (secured_ && !writeWaiting_ && !writeWantsRead_) writeQueued();
  }

  // Strand: packs the queued frames into records and writes them until the queue is empty
  // or the socket is full. A record's bytes stay staged until OpenSSL has taken them all.
  void writeQueued() {
    for (;;) {
      if (stagedFrom_ == staged_.size()) {
        staged_.clear();
        stagedFrom_ = 0;
        while (!queue_.empty() && (staged_.empty() || staged_.size() + queue_.front()->size() <= kRecordBytes)) {
          const SharedFrame& frame = queue_.front();
          staged_.insert(staged_.end(), frame->begin(), frame->end());
          queue_.pop_front();
        }
        if (staged_.empty()) {
          if (staged_.capacity() > kRecordBytes) std::vector<std::uint8_t>().swap(staged_);
          return;
        }
      }
      ERR_clear_error();
      const std::size_t rest = staged_.size() - stagedFrom_;
      const int n =
          SSL_write(ssl_.get(), staged_.data() + stagedFrom_, static_cast<int>(std::min<std::size_t>(rest, INT_MAX)));
      if (n > 0) {
        stagedFrom_ += static_cast<std::size_t>(n);
        queuedBytes_ -= static_cast<std::size_t>(n);
        continue;
      }
      const int error = SSL_get_error(ssl_.get(), n);
      if (error == SSL_ERROR_WANT_WRITE) {
        writeWaiting_ = true;
        socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](const boost::system::error_code& ec) {
          self->writeWaiting_ = false;
          if (self->closed_) return;
          if (ec) {
            self->fail("write failed: " + ec.message());
            return;
          }
          self->writeQueued();
        });
        return;
      }
      if (error == SSL_ERROR_WANT_READ) {  // goes on after the next read
        writeWantsRead_ = true;
        return;
      }
      fail("write failed: " + lastErrorText(error));
      return;
    }
  }

  // Strand: once per channel whose handshake began, however it ended; its state is freed
  // now, and after a burst of them the heap trim gives the pages back.
  void handshakeOver() {
    if (handshakeCounted_ || !handshakeBegun_) return;
    handshakeCounted_ = true;
    if (limits_->heapTrim) limits_->heapTrim->handshakeEnded();
  }

  // Strand: the channel ends on its own; the owner hears it once, then it closes.
  void fail(const std::string& reason) {
    if (closed_) return;
    intake_.reportClosed(owner_, tag_, reason);
    shutdown();
  }

  // Strand.
  void shutdown() {
    if (closed_) return;
    closed_ = true;
    closedFlag_ = true;
    handshakeOver();
    queue_.clear();
    std::vector<std::uint8_t>().swap(staged_);
    stagedFrom_ = 0;
    queuedBytes_ = 0;
    boost::system::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  std::shared_ptr<const ChannelLimits> limits_;  // holds the TLS context the session uses
  tcp::socket socket_;
  std::unique_ptr<SSL, SslFree> ssl_;
  std::string remote_;
  ChannelIntake intake_;  // strand only, like everything down to closed_
  std::weak_ptr<ChannelOwner> owner_;
  std::uint64_t tag_ = 0;
  FrameQueue queue_;
  std::vector<std::uint8_t> staged_;  // the record being written, from stagedFrom_ on
  std::size_t stagedFrom_ = 0;
  std::size_t queuedBytes_ = 0;  // queued and staged bytes not yet taken by OpenSSL
  bool secured_ = false;         // handshake done
  bool handshakeBegun_ = false;
  bool handshakeCounted_ = false;  // told to the heap trim
  bool writeWaiting_ = false;      // a write waits for the socket to take more
  bool writeWantsRead_ = false;    // a write waits for the peer's records
  bool closed_ = false;

  // Held back while a send batch is open; only the batch's thread touches these.
  std::vector<SharedFrame> held_;
  std::size_t heldBytes_ = 0;
  bool heldOverLimit_ = false;  // the channel is failing for a full queue

  std::atomic<bool> closedFlag_{false};
  std::atomic<std::uint64_t> bytes_{0};
};

}  // namespace

std::shared_ptr<FrameChannel> makeTlsTcpChannel(tcp::socket socket, std::shared_ptr<const ChannelLimits> limits) {
  return std::make_shared<TlsTcpChannel>(std::move(socket), std::move(limits));
}

}  // namespace Corvane::detail
