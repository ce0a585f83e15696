#pragma once
// The connection of a stream node (TCP, WebSocket): resolve, connect, the TLS handshake when
// the node speaks TLS, then the node's own opening step; every chunk read goes through
// StreamIntake and every frame out through WriteQueue; one close for every ending.
// `Session` derives from it and has:
//   static constexpr std::string_view kFailurePrefix;  put before a resolve or connect error
//   tcp::socket& lowestSocket();  the socket under any TLS or WebSocket layer
//   void connected();             TCP connected: handshakeTls(...) or straight on to opened()
//   void doRead();                reads a chunk: hands it to received() (and, while that says
//                                 so, readOn()), an error to ended()
//   void doWrite();               writes sendQueue.front(); its completion goes to onWrite()
// For the transport .cpp files only: it includes Asio.
// Thread safety: the node's strand only (NodeSession's post* and taken() from any thread).

#include "net/client/detail/NodeSession.hpp"
#include "net/client/detail/StreamIntake.hpp"
#include "net/client/detail/WriteQueue.hpp"
#include "net/shared/detail/TlsContext.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream_base.hpp>

#include <span>
#include <string_view>

namespace Corvane::detail {

template <class Session>
struct StreamSession : NodeSession<Session> {
  using tcp = boost::asio::ip::tcp;
  using ErrorCode = boost::system::error_code;

  StreamSession(NodeReport report, const NodeSettings& settings)
      : NodeSession<Session>(std::move(report), settings),
        resolver(this->strand),
        intake(settings.maxFrameLength),
        sendQueue(settings.maxSendQueueBytes),
        maxUntaken(settings.maxUntakenBytes) {}

  Session& session() { return static_cast<Session&>(*this); }

  // TLS nodes, before resolve(): the certificate must be for `name`. False (reported as a
  // failed start) when OpenSSL cannot check that name.
  [[nodiscard]] bool expectTlsHost(ssl_st* ssl, std::string name) {
    tlsHostName = std::move(name);
    if (expectHostName(ssl, tlsHostName)) return true;
    this->report.startFailed("TLS cannot check the host name '" + tlsHostName + "'");
    return false;
  }

  void resolve(const std::string& host, int port) {
    resolver.async_resolve(host, std::to_string(port),
                           [self = this->shared_from_this()](const ErrorCode& ec, tcp::resolver::results_type found) {
                             self->onResolve(ec, std::move(found));
                           });
  }

  void onResolve(const ErrorCode& ec, const tcp::resolver::results_type& found) {
    if (this->closed) return;
    if (ec) {
      this->report.startFailed(failureText(ec));
      return;
    }
    boost::asio::async_connect(
        session().lowestSocket(), found,
        [self = this->shared_from_this()](const ErrorCode& e, const tcp::endpoint&) { self->onConnect(e); });
  }

  void onConnect(const ErrorCode& ec) {
    if (this->closed) return;
    if (ec) {
      this->report.connectFailed(failureText(ec));
      return;
    }
    // Reads are dataBufferSize bytes at a time; the kernel's socket buffers keep their own
    // sizes: pinned at 8 KiB they cap a busy master-to-game-server link at a few frames in
    // flight and stall matchmaking behind it.
    ErrorCode ignored;
    session().lowestSocket().set_option(tcp::no_delay(true), ignored);
    session().connected();
  }

  // Runs the client handshake on `tls` (the chain and host name checked), then
  // `next(session)`; a refused handshake is reported and closes the node.
  template <class TlsLayer, class Next>
  void handshakeTls(TlsLayer& tls, Next next) {
    tls.async_handshake(boost::asio::ssl::stream_base::client,
                        [self = this->shared_from_this(), &tls, next](const ErrorCode& e) {
                          if (self->closed) return;
                          if (e) {
                            self->report.connectFailed(handshakeFailureText(tls.native_handle(), self->tlsHostName, e));
                            self->close();
                            return;
                          }
                          next(*self);
                        });
  }

  // The node's own handshakes are done: frames may flow.
  void opened() {
    open = true;
    this->report.opened();
    session().doRead();
    if (!sendQueue.empty()) session().doWrite();
  }

  // The next read, unless maxUntaken bytes of frames wait for the main thread: then reads
  // wait for taken() to bring the backlog down.
  void readOn() {
    if (this->report.untaken->load() >= maxUntaken) {
      readsWaiting = true;
      return;
    }
    session().doRead();
  }

  // Any thread (the owner, as it takes frames): `n` bytes of frames were taken. Reads that
  // wait go on once half the backlog is gone.
  void taken(std::size_t n) {
    const std::size_t before = this->report.untaken->fetch_sub(n);
    const std::size_t resumeBelow = maxUntaken / 2;
    if (before >= resumeBelow && before - n < resumeBelow)
      boost::asio::post(this->strand, [self = this->shared_from_this()] { self->resumeReads(); });
  }

  void resumeReads() {
    if (this->closed || !readsWaiting) return;
    readsWaiting = false;
    session().doRead();
  }

  // Counts and reassembles a chunk read. False when it held a length no frame can have: the
  // node has ended, and reads no more.
  [[nodiscard]] bool received(std::span<const std::uint8_t> chunk) {
    this->bytes += chunk.size();
    auto refused = intake.take(chunk, this->report);
    if (refused) ended(std::move(*refused));
    return !refused;
  }

  void ended(std::string reason) {
    close();
    this->report.closed(std::move(reason));
  }

  void send(std::vector<std::uint8_t> frame) {
    if (this->closed) return;
    sendQueue.push(
        std::move(frame), open, [this] { session().doWrite(); },
        [this](std::string reason) { ended(std::move(reason)); });
  }

  void onWrite(const ErrorCode& ec) {
    if (this->closed) return;
    this->sendEnded(ec);
    if (sendQueue.written(ec.failed())) session().doWrite();
  }

  void close() {
    if (this->closed) return;
    this->closed = true;
    open = false;
    ErrorCode ignored;
    resolver.cancel();
    session().lowestSocket().shutdown(tcp::socket::shutdown_both, ignored);
    session().lowestSocket().close(ignored);
    sendQueue.clear();
    intake.clear();
  }

  [[nodiscard]] static std::string failureText(const ErrorCode& ec) {
    return std::string(Session::kFailurePrefix) + ec.message();
  }

  tcp::resolver resolver;
  StreamIntake intake;
  WriteQueue sendQueue;
  std::size_t maxUntaken;
  bool readsWaiting = false;  // a read is due once the main thread has taken enough frames
  bool open = false;          // opened() ran and close() did not: writes may start
  std::string tlsHostName;    // TLS nodes: the name the certificate must carry
};

}  // namespace Corvane::detail
