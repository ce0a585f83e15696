/*
 * Accepts TCP connections and serves HTTP/1.1 on them with Boost.Asio and Beast callbacks. One
 * accept is pending at a time and each accepted socket becomes a Session, which loops through
 * header, body, handler and write until the connection ends. Each Session has its own strand and
 * the acceptor has another, so their state needs no locks though several workers run the same
 * io_context; only the counters and the stop flag are atomic. The order of calls is listen, run,
 * stop. A Session lives as long as a pending callback or an unreleased Respond holds it.
 */
#include "backend/http/HttpServer.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tp::backend::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// The cast truncates to the clock's tick, so fractions of a second survive: 0.5 becomes 500
// milliseconds.
std::chrono::steady_clock::duration toDuration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

class HttpServer::Impl {
 public:
  // The retry timer shares the acceptor's strand, so accept callbacks, retries and the close
  // posted by stop() never overlap.
  Impl(ServerLimits limits, Handler handler, BodyLimit bodyLimit, ErrorAnswer errorAnswer)
      : limits_(limits),
        handler_(std::move(handler)),
        bodyLimit_(std::move(bodyLimit)),
        errorAnswer_(std::move(errorAnswer)),
        acceptor_(asio::make_strand(io_)),
        acceptRetry_(acceptor_.get_executor()) {}

  // Port 0 lets the system choose a free port, which is why the bound port is read back from the
  // socket.
  std::uint16_t listen(const std::string& bindAddress, std::uint16_t port) {
    beast::error_code ec;
    const auto address = asio::ip::make_address(bindAddress, ec);
    if (ec) throw std::runtime_error("bad bind address " + bindAddress);
    const tcp::endpoint endpoint(address, port);
    acceptor_.open(endpoint.protocol(), ec);
    // The first step that fails leaves its error in ec and the later ones are skipped, so the
    // message names the real cause. Address reuse must be set before bind to have an effect.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
      throw std::runtime_error("cannot listen on " + bindAddress + ":" + std::to_string(port) + ": " + ec.message());
    return acceptor_.local_endpoint().port();
  }

  void run() {
    // The accept is queued before the threads start, because io_.run() returns at once when it has
    // no work.
    doAccept();
    for (int i = 0; i < limits_.workerThreads; ++i) workers_.emplace_back([this] { io_.run(); });
  }

  // Must not be called from a worker thread, since it joins them all. With no workers, because
  // run() never came or stop() already did its work, it returns at once, so the destructor may
  // call it again.
  void stop() {
    if (workers_.empty()) return;
    // Set before the wait, so answers built from now on tell the client that the connection
    // closes.
    stopping_ = true;
    // Posted rather than called here because the acceptor and the timer are used on their strand
    // while workers run.
    asio::post(acceptor_.get_executor(), [this] {
      beast::error_code ignored;
      acceptor_.close(ignored);
      acceptRetry_.cancel();
    });
    // Answers in flight finish; idle keep-alive connections are cut when the grace ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // busy_ covers a request from just before its handler runs until its write has ended, so zero
    // means no answer is outstanding and the wait ends early.
    while (busy_.load() > 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // waiting for handlers to return
    }
    // Callbacks still pending are not run; they are destroyed with io_, and the sessions they hold
    // go with them.
    io_.stop();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
  }

  class Session;

  const ServerLimits limits_;
  const Handler handler_;
  const BodyLimit bodyLimit_;
  const ErrorAnswer errorAnswer_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> busy_{0};         // requests being handled or answered
  std::atomic<int> connections_{0};  // sessions alive

 private:
  void doAccept();
  void onAccept(beast::error_code ec, tcp::socket socket);

  // Declared after the counters and settings, so it is destroyed before them: destroying it can
  // destroy sessions, whose destructor still decrements connections_.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  asio::steady_timer acceptRetry_;  // an accept that failed (out of descriptors) is tried again after a pause
  bool refusing_ = false;           // at the connection cap; touched on the acceptor's strand only
  std::vector<std::thread> workers_;
};

// One client connection: read a request (header first, then the body under the path's
// limit), run the handler, write the answer, repeat while kept alive.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  // The count rises here, on the acceptor's strand where the cap is tested, so two accepts cannot
  // both take the last place. If the peer has already gone, the address stays empty.
  Session(Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
    ++server_.connections_;
    beast::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    if (!ec) remoteAddress_ = remote.address().to_string();
  }

  ~Session() { --server_.connections_; }
  Session(const Session&) = delete;  // one per socket
  Session& operator=(const Session&) = delete;

  // The first request gets the read time-out; only later ones on the same connection may wait for
  // the idle time.
  void start() { doReadHeader(server_.limits_.readSeconds); }

 private:
  void doReadHeader(double seconds) {
    // A Beast parser handles one message, so each request gets a new one.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits_.headerBytes));
    parser_->body_limit(boost::none);  // the path's limit is applied once the header is read
    stream_.expires_after(toDuration(seconds));
    // The callback's shared pointer keeps the session alive during the read; once no callback or
    // Respond holds one, the session and its socket go.
    bhttp::async_read_header(stream_, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    if (ec) return fail(ec);
    const std::string_view target = parser_->get().target();
    // The limit is looked up by path alone: for "/a?b=1" the function sees "/a". Without a '?'
    // find gives npos and the whole target is used.
    const std::size_t limit = server_.bodyLimit_(target.substr(0, target.find('?')));
    // A declared length is checked here: the parser tests it only while it reads the header.
    if (const auto length = parser_->content_length(); length && *length > limit)
      return answer(server_.errorAnswer_(413), false);
    // Catches bodies that declare no length, such as chunked ones: the parser counts as it reads
    // and onBody gets body_limit.
    parser_->body_limit(limit);
    stream_.expires_after(toDuration(server_.limits_.readSeconds));
    bhttp::async_read(stream_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
  }

  void onBody(beast::error_code ec) {
    if (ec == bhttp::error::body_limit) return answer(server_.errorAnswer_(413), false);
    if (ec) return fail(ec);
    auto message = parser_->release();
    Request request;
    request.method = std::string(message.method_string());
    // A view into message, which therefore has to stay alive until path and query are copied. For
    // "/a?b=1" question is 2, giving path "/a" and query "b=1".
    const std::string_view target = message.target();
    const auto question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = std::string(target.substr(question + 1));
    for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
    request.body = std::move(message.body());
    request.remoteAddress = remoteAddress_;
    // Balanced by the decrement in onWrite, which is why this answer is later passed with counted
    // set to true.
    ++server_.busy_;
    // The answer may come from another thread: it is written on this connection's strand,
    // once (a handler that fails after answering cannot answer twice).
    const bool keepAlive = message.keep_alive();
    // Shared, because copies of a std::function would otherwise each carry their own flag.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    Respond respond = [self = shared_from_this(), keepAlive, answered](Response response) {
      // exchange returns the previous value, so just the first caller sees false and goes on, even
      // when two threads answer together.
      if (answered->exchange(true)) return;
      asio::post(self->stream_.get_executor(), [self, keepAlive, response = std::move(response)]() mutable {
        self->answer(std::move(response), keepAlive, true);
      });
    };
    try {
      // No read is pending while the handler works, so a further request on this connection waits
      // until the answer is written. A handler that keeps its Respond without calling it holds the
      // connection open and busy_ raised.
      server_.handler_(request, respond);
    } catch (const std::exception& e) {
      spdlog::error("request handler failed: {}", e.what());
      respond(server_.errorAnswer_(500));
    }
  }

  // Answers the session makes itself, such as 413, arrive uncounted and are counted here, so that
  // onWrite can decrement in every case.
  void answer(Response response, bool keepAlive, bool counted = false) {
    if (!counted) ++server_.busy_;
    // Held by the write's callback, because async_write needs the message until it completes. 11
    // is Beast's notation for HTTP/1.1.
    auto reply = std::make_shared<bhttp::response<bhttp::string_body>>(static_cast<bhttp::status>(response.status), 11);
    reply->set(bhttp::field::content_type, response.contentType);
    // set replaces a field of the same name, so a header here can override the content type, and
    // of two equal names the last is sent.
    for (const auto& [name, value] : response.headers) reply->set(name, value);
    reply->body() = std::move(response.body);
    reply->keep_alive(keepAlive && !response.close && !server_.stopping_);
    // Computes Content-Length from the body, so it must follow the body's assignment.
    reply->prepare_payload();
    stream_.expires_after(toDuration(server_.limits_.readSeconds));
    bhttp::async_write(stream_, *reply, [self = shared_from_this(), reply](beast::error_code ec, std::size_t) {
      self->onWrite(ec, reply->keep_alive());
    });
  }

  void onWrite(beast::error_code ec, bool keepAlive) {
    // Comes before the error check, so a failed write also releases its place and stop() does not
    // wait for it.
    --server_.busy_;
    if (ec) return fail(ec);
    if (!keepAlive) {
      beast::error_code ignored;
      // Sends the end of the stream after the answer; the socket itself closes when the session is
      // destroyed.
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    doReadHeader(server_.limits_.idleSeconds);
  }

  // Closed by the peer or timed out: the connection ends quietly. A request that does not
  // parse gets one 400 (413 for an oversized header) and the connection closes.
  void fail(beast::error_code ec) {
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset || ec == asio::error::eof)
      return;
    if (ec == bhttp::error::header_limit) return answer(server_.errorAnswer_(413), false);
    // bad_target merely stands for its category here: the comparison matches every Beast HTTP
    // error not handled above.
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_target).category())
      return answer(server_.errorAnswer_(400), false);
    spdlog::debug("connection from {} ended: {}", remoteAddress_, ec.message());
  }

  Impl& server_;
  beast::tcp_stream stream_;
  // Kept between requests, as a read may already have taken in the first bytes of the next one.
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string remoteAddress_;
};

void HttpServer::Impl::doAccept() {
  // The new socket gets a strand of its own, on which its session's callbacks run.
  acceptor_.async_accept(asio::make_strand(io_),
                         [this](beast::error_code ec, tcp::socket socket) { onAccept(ec, std::move(socket)); });
}

void HttpServer::Impl::onAccept(beast::error_code ec, tcp::socket socket) {
  // stop() closed the acceptor: returning without a new accept ends the loop.
  if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
  if (ec) {
    // Out of descriptors, most likely: accepting again at once would only spin.
    spdlog::warn("cannot accept a connection: {}", ec.message());
    acceptRetry_.expires_after(std::chrono::milliseconds(100));
    acceptRetry_.async_wait([this](beast::error_code waitError) {
      if (!waitError && acceptor_.is_open()) doAccept();
    });
    return;
  }
  if (connections_.load() >= limits_.maxConnections) {
    // The flag limits the log to one line when refusing starts and one when serving resumes,
    // instead of one per connection.
    if (!refusing_) spdlog::warn("{} connections open: new connections are closed", limits_.maxConnections);
    refusing_ = true;
    beast::error_code ignored;
    socket.close(ignored);
  } else {
    if (refusing_) spdlog::info("below {} connections again: new connections are served", limits_.maxConnections);
    refusing_ = false;
    // Sends small answers without waiting to fill a packet. A failure only costs speed, so ec is
    // not looked at.
    socket.set_option(tcp::no_delay(true), ec);
    std::make_shared<Session>(*this, std::move(socket))->start();
  }
  doAccept();
}

HttpServer::HttpServer(ServerLimits limits, Handler handler, BodyLimit bodyLimit, ErrorAnswer errorAnswer)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(bodyLimit), std::move(errorAnswer))) {}

// The workers must be joined before impl_ goes, since destroying a joinable std::thread terminates
// the program.
HttpServer::~HttpServer() { stop(); }

std::uint16_t HttpServer::listen(const std::string& bindAddress, std::uint16_t port) {
  return impl_->listen(bindAddress, port);
}

void HttpServer::run() { impl_->run(); }

void HttpServer::stop() { impl_->stop(); }

}  // namespace tp::backend::http
