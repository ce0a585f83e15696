#include "net/server/detail/ListeningSocket.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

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
  if (ec) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message());
  listener->port_ = acceptor.local_endpoint().port();
  asio::post(acceptor.get_executor(), [listener] { listener->accept(); });
  return listener;
}

ListeningSocket::ListeningSocket(asio::io_context& context, OnSocket onSocket, OnError onError)
    : context_(context),
      acceptor_(asio::make_strand(context)),
      onSocket_(std::move(onSocket)),
      onError_(std::move(onError)) {}

void ListeningSocket::close() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.close(ignored);
  });
}

void ListeningSocket::accept() {
  acceptor_.async_accept(asio::make_strand(context_),
                         [self = shared_from_this()](const boost::system::error_code& ec, tcp::socket socket) {
                           if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
                           if (ec) self->onError_("accept failed: " + ec.message());
                           else self->onSocket_(std::move(socket));
                           self->accept();
                         });
}

}  // namespace Corvane::detail
