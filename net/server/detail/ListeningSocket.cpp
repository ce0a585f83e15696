/*
 * Opens an acceptor and keeps one accept outstanding on its strand: each completion either hands
 * the socket over and accepts again, or counts the failure and retries at once or after a timer.
 * Every pending operation holds a shared pointer to the listener, so it lives until the last
 * handler has run. The retry pause and the report counters need no lock because the handlers run
 * on that strand.
 */
#include "net/server/detail/ListeningSocket.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <stdexcept>

namespace Corvane::detail {

namespace asio = boost::asio;
using asio::ip::tcp;

std::shared_ptr<ListeningSocket> ListeningSocket::open(asio::io_context& context, const std::string& address, int port,
                                                       OnSocket onSocket, OnError onError) {
  auto listener = std::make_shared<ListeningSocket>(context, std::move(onSocket), std::move(onError));
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) throw std::runtime_error("bad listen address '" + address + "'");
  const tcp::endpoint where(ip, static_cast<unsigned short>(port));
  tcp::acceptor& acceptor = listener->acceptor_;
  acceptor.open(where.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(where, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  // Each step runs only if the one before succeeded, so `ec` still holds the first failure.
  if (ec) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message());
  listener->port_ = acceptor.local_endpoint().port();
  // Posted because open() runs outside the strand, while the acceptor is used only on it from here
  // on.
  asio::post(acceptor.get_executor(), [listener] { listener->accept(); });
  return listener;
}

ListeningSocket::ListeningSocket(asio::io_context& context, OnSocket onSocket, OnError onError)
    : context_(context),
      acceptor_(asio::make_strand(context)),
      onSocket_(std::move(onSocket)),
      onError_(std::move(onError)),
      pause_(acceptor_.get_executor()) {}

void ListeningSocket::close() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    // Completes the outstanding accept with operation_aborted, which ends the accept chain and
    // lets go of its reference.
    self->acceptor_.close(ignored);
    self->pause_.cancel();
  });
}

namespace {

// Errors that say the process or the kernel has no room for another socket right now.
bool outOfResources(const boost::system::error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space || ec == asio::error::no_memory ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

}  // namespace

void ListeningSocket::accept() {
  acceptor_.async_accept(asio::make_strand(context_),
                         [self = shared_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
                           self->onAccept(ec, std::move(socket));
                         });
}

void ListeningSocket::onAccept(const boost::system::error_code& ec, tcp::socket socket) {
  // The is_open() test catches an accept that had completed before close() ran but whose handler
  // was queued behind it; its socket is dropped.
  if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
  if (!ec) {
    nextPause_ = kFirstPause;
    onSocket_(std::move(socket));
    accept();
    return;
  }
  noteFailure(ec);
  if (!outOfResources(ec)) {
    accept();  // one connection's trouble (aborted before it was taken): go on
    return;
  }
  pause_.expires_after(nextPause_);
  // Failures in a row wait 50, 100, 200, 400, 800 and then 1000 ms; an accepted socket resets this
  // to 50.
  nextPause_ = std::min(kLongestPause, nextPause_ * 2);
  pause_.async_wait([self = shared_from_this()](const boost::system::error_code& e) {
    // A timer that expired just before cancel() still reports success, hence the second test.
    if (e != asio::error::operation_aborted && self->acceptor_.is_open()) self->accept();
  });
}

void ListeningSocket::noteFailure(const boost::system::error_code& ec) {
  ++unreported_;
  const auto now = std::chrono::steady_clock::now();
  // Silent failures stay counted: after a report at 0 s, failures at 3 s and 6 s wait for one at
  // 11 s, which reports 3.
  if (now < nextReport_) return;
  const std::string paused = outOfResources(ec) ? ", accepting paused while it lasts" : "";
  onError_("accept failed: " + ec.message() + paused + " (" + std::to_string(unreported_) + " failed accept" +
           (unreported_ == 1 ? "" : "s") + " since the last report)");
  unreported_ = 0;
  nextReport_ = now + kReportInterval;
}

}  // namespace Corvane::detail
