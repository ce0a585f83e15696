/*
 * Serves scripted HTTP answers from one background thread that runs the asio loop. Each accepted
 * connection becomes a session, kept alive by the shared pointer in its pending handler: it reads
 * a request, has it recorded and matched to a route in one locked step, waits out a delay, writes
 * the answer and reads again while the connection is kept alive. A session works on its own copy
 * of the script, so the lock is not held while it waits or writes. Test threads and the server's
 * thread share the routes and the request list behind one mutex.
 */
#include "tests/support/HttpFixtureServer.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tp::test {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

class HttpFixtureServer::Impl {
 public:
  // Port 0 lets the system pick a free port; the real number is read back from the bound acceptor.
  Impl() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    // Queued before the thread starts, because io_.run() returns at once when it has no work.
    doAccept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~Impl() {
    // Pending work is abandoned, held and never-answered requests included, so join() waits at
    // most for the handler now running.
    io_.stop();
    thread_.join();
  }

  std::uint16_t port() const { return port_; }

  FixtureRoute& route(std::string_view method, std::string_view path) {
    std::lock_guard guard(lock_);
    auto& slot = routes_[{std::string(method), std::string(path)}];
    // The map owns routes through pointers and none is erased, so the returned reference stays
    // valid as others are added.
    if (!slot) slot = std::make_unique<FixtureRoute>(lock_);
    return *slot;
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard guard(lock_);
    return requests_;
  }
  void clearRequests() {
    std::lock_guard guard(lock_);
    requests_.clear();
  }

  // Records the request and finds its script; nothing for an unscripted path.
  std::optional<FixtureRoute::Script> record(RecordedRequest request, FixtureRoute*& route) {
    std::lock_guard guard(lock_);
    // Looked up before the move below empties method and path.
    auto it = routes_.find({request.method, request.path});
    requests_.push_back(std::move(request));
    if (it == routes_.end()) return std::nullopt;
    route = it->second.get();
    return route->takeLocked();
  }
  bool released(const FixtureRoute& route) const {
    std::lock_guard guard(lock_);
    return route.releasedLocked();
  }

 private:
  class Session;
  void doAccept();

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex lock_;  // guards routes_, requests_ and every route's script
  std::map<std::pair<std::string, std::string>, std::unique_ptr<FixtureRoute>> routes_;
  std::vector<RecordedRequest> requests_;
};

// One client connection: read a request, answer it as scripted, repeat while kept alive.
class HttpFixtureServer::Impl::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Impl& server, tcp::socket socket)
      : server_(server), stream_(std::move(socket)), timer_(stream_.get_executor()) {}

  void start() { doRead(); }

 private:
  void doRead() {
    // A parser serves one message, so each request gets a new one; buffer_ stays, as it may
    // already hold the start of the next request.
    parser_.emplace();
    // A body over 64 MiB fails the read, and onRead then drops the connection.
    parser_->body_limit(64 * 1024 * 1024);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ec) return;  // closed by the client or unreadable: drop the connection quietly
    auto request = parser_->release();
    keepAlive_ = request.keep_alive();
    RecordedRequest recorded;
    recorded.method = std::string(request.method_string());
    const std::string target(request.target());
    const auto question = target.find('?');
    // Without a '?' the position is npos and substr takes the whole target; "/missing?q=1" splits
    // into "/missing" and "q=1".
    recorded.path = target.substr(0, question);
    recorded.query = question == std::string::npos ? "" : target.substr(question + 1);
    for (const auto& field : request) {
      recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    recorded.body = std::move(request.body());
    route_ = nullptr;
    auto script = server_.record(std::move(recorded), route_);
    if (!script) {
      // Starts from a blank script so that no delay or hold from an earlier request on this
      // connection carries over.
      script_ = FixtureRoute::Script{};
      script_.status = 404;
      script_.body = "no route for " + std::string(request.method_string()) + " " + target;
      script_.headers.emplace_back("Content-Type", "text/plain");
    } else {
      script_ = std::move(*script);
    }
    if (script_.never) {
      drain();  // keep the socket open, answer nothing
      return;
    }
    if (script_.delaySeconds > 0) {
      timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(script_.delaySeconds)));
      timer_.async_wait([self = shared_from_this()](beast::error_code waitError) {
        if (!waitError) self->answer();
      });
    } else {
      answer();
    }
  }

  // Reads and drops whatever arrives until the client leaves; the pending read keeps the
  // session alive.
  void drain() {
    stream_.socket().async_read_some(asio::buffer(drained_),
                                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                       if (!ec) self->drain();
                                     });
  }

  void fillHead(http::fields& fields) const {
    bool typed = false;
    for (const auto& [name, value] : script_.headers) {
      // insert keeps earlier fields of the same name, so a header scripted twice is sent twice.
      fields.insert(name, value);
      typed = typed || beast::iequals(name, "Content-Type");
    }
    if (!typed) fields.set(http::field::content_type, "application/json");
  }

  void answer() {
    if (script_.holdAfter) {
      answerHeld();
      return;
    }
    // async_write returns before the bytes are out and only refers to the response, so the handler
    // shares ownership until the write ends.
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(script_.status), 11);
    fillHead(response->base());
    response->body() = script_.body;
    response->keep_alive(keepAlive_);
    response->prepare_payload();
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code ec, std::size_t) { self->onWrite(ec); });
  }

  // Head and the first bytes now, the rest once the route is released.
  void answerHeld() {
    // Head and serializer are members because the header write still uses them after this function
    // returns. The message type has an empty body since the body bytes are written separately from
    // script_.body.
    head_.emplace(static_cast<http::status>(script_.status), 11);
    fillHead(head_->base());
    // Announces the full length up front, so the client knows that more is to come during the
    // hold.
    head_->content_length(script_.body.size());
    head_->keep_alive(keepAlive_);
    serializer_.emplace(*head_);
    http::async_write_header(stream_, *serializer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return;
      // holdAfter may exceed the body: 10 with a body of 4 bytes sends all 4 now and leaves 0 for
      // after the release.
      const auto first = std::min(*self->script_.holdAfter, self->script_.body.size());
      asio::async_write(self->stream_, asio::buffer(self->script_.body.data(), first),
                        [self](beast::error_code writeError, std::size_t) {
                          if (!writeError) self->waitForRelease();
                        });
    });
  }

  void waitForRelease() {
    // release() sets a flag and wakes nobody, so the session looks again every 2 ms; waiting on a
    // timer leaves the thread free for other connections.
    if (route_ && !server_.released(*route_)) {
      timer_.expires_after(std::chrono::milliseconds(2));
      timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec) self->waitForRelease();
      });
      return;
    }
    const auto first = std::min(*script_.holdAfter, script_.body.size());
    asio::async_write(stream_, asio::buffer(script_.body.data() + first, script_.body.size() - first),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
  }

  void onWrite(beast::error_code ec) {
    if (ec) return;
    if (!keepAlive_) {
      // Shuts the sending side to tell the client the answer is over. No handler is pending after
      // this, so the session goes away and its socket closes.
      stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
      return;
    }
    doRead();
  }

  Impl& server_;
  beast::tcp_stream stream_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  FixtureRoute::Script script_;
  FixtureRoute* route_ = nullptr;
  bool keepAlive_ = false;
  std::array<char, 512> drained_{};
  std::optional<http::response<http::empty_body>> head_;
  std::optional<http::response_serializer<http::empty_body>> serializer_;
};

// Queues itself again after each connection; an accept error ends the chain, and no more clients
// are taken.
void HttpFixtureServer::Impl::doAccept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<Session>(*this, std::move(socket))->start();
    doAccept();
  });
}

HttpFixtureServer::HttpFixtureServer() : impl_(std::make_unique<Impl>()) {}
HttpFixtureServer::~HttpFixtureServer() = default;

std::uint16_t HttpFixtureServer::port() const { return impl_->port(); }

std::string HttpFixtureServer::url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port()) + std::string(pathAndQuery);
}

FixtureRoute& HttpFixtureServer::on(std::string_view method, std::string_view path) {
  return impl_->route(method, path);
}

std::vector<RecordedRequest> HttpFixtureServer::requests() const { return impl_->requests(); }

std::vector<RecordedRequest> HttpFixtureServer::requestsTo(std::string_view method, std::string_view path) const {
  auto all = impl_->requests();
  // Filters a copy, so the server's own record stays whole.
  std::erase_if(all, [&](const RecordedRequest& request) { return request.method != method || request.path != path; });
  return all;
}

RecordedRequest HttpFixtureServer::lastRequest() const {
  auto all = impl_->requests();
  if (all.empty()) throw std::out_of_range("the fixture server has received no request");
  return all.back();
}

void HttpFixtureServer::clearRequests() { impl_->clearRequests(); }

}  // namespace tp::test
