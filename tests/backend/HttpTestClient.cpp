#include "tests/backend/HttpTestClient.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <optional>

namespace tp::backend::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Ignores case, as HTTP header names do, and returns the first match, or "" when there is none.
std::string HttpReply::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (beast::iequals(key, name)) return value;
  }
  return {};
}

class HttpTestClient::Impl {
 public:
  explicit Impl(int port) : endpoint_(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)) {}

  HttpReply request(const std::string& method, const std::string& target, const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& headers, const std::string& contentType) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      beast::error_code ec;
      if (!stream_) open(ec);
      // A refused connection ends the call at once; only a failed write or read leads to the
      // second attempt.
      if (ec) return {};
      http::request<http::string_body> req(http::string_to_verb(method), target, 11);
      req.set(http::field::host, "127.0.0.1");
      if (!contentType.empty()) req.set(http::field::content_type, contentType);
      // set() replaces a field of the same name, so a header passed in wins over the host and
      // content type set above.
      for (const auto& [name, value] : headers) req.set(name, value);
      req.body() = body;
      // Fills in Content-Length from the body, so it has to come after the body is set.
      req.prepare_payload();
      req.keep_alive(true);
      stream_->expires_after(std::chrono::seconds(20));
      http::write(*stream_, req, ec);
      if (!ec) {
        auto reply = read(ec);
        if (!ec) return reply;
      }
      stream_.reset();  // a kept-alive connection the server closed meanwhile: once more on a new one
    }
    return {};
  }

  HttpReply raw(const std::string& bytes) {
    beast::error_code ec;
    stream_.reset();
    open(ec);
    if (ec) return {};
    stream_->expires_after(std::chrono::seconds(20));
    asio::write(*stream_, asio::buffer(bytes), ec);
    // The server may answer before it has read everything we sent: read what it says regardless.
    auto reply = read(ec);
    if (ec) reply.status = 0;
    stream_.reset();
    return reply;
  }

  // Counts successful connects only, which lets a test prove that its requests shared one
  // connection.
  int opened = 0;

 private:
  void open(beast::error_code& ec) {
    stream_.emplace(io_);
    stream_->expires_after(std::chrono::seconds(5));
    stream_->socket().connect(endpoint_, ec);
    if (ec) stream_.reset();
    else ++opened;
    // Bytes left over from the old connection would otherwise be parsed as the start of the next
    // answer.
    buffer_.clear();
  }

  HttpReply read(beast::error_code& ec) {
    http::response_parser<http::string_body> parser;
    // Raises Beast's default limit for response bodies, so a large answer is not taken for a
    // failed read.
    parser.body_limit(64 * 1024 * 1024);
    // May read beyond this message; the extra bytes stay in buffer_ for the next read on the same
    // connection.
    http::read(*stream_, buffer_, parser, ec);
    if (ec) return {};
    auto& message = parser.get();
    HttpReply reply;
    reply.status = static_cast<int>(message.result_int());
    for (const auto& field : message) reply.headers.emplace_back(field.name_string(), field.value());
    reply.body = message.body();
    reply.keptAlive = message.keep_alive();
    // The server is closing this connection, so dropping it now makes the next request open a new
    // one without wasting an attempt.
    if (!reply.keptAlive) stream_.reset();
    return reply;
  }

  // Declared before stream_, which is built on it and has to be destroyed first.
  asio::io_context io_;
  tcp::endpoint endpoint_;
  std::optional<beast::tcp_stream> stream_;
  beast::flat_buffer buffer_;
};

HttpTestClient::HttpTestClient(int port) : impl_(std::make_unique<Impl>(port)) {}
// Defined here because unique_ptr can delete Impl only where the class is complete.
HttpTestClient::~HttpTestClient() = default;

HttpReply HttpTestClient::request(const std::string& method, const std::string& target, const std::string& body,
                                  const std::vector<std::pair<std::string, std::string>>& headers,
                                  const std::string& contentType) {
  return impl_->request(method, target, body, headers, contentType);
}

HttpReply HttpTestClient::raw(const std::string& bytes) { return impl_->raw(bytes); }

int HttpTestClient::connectionsOpened() const { return impl_->opened; }

}  // namespace tp::backend::test
