#include "net/server/detail/ListeningSocket.hpp"

#include <stdexcept>

namespace Corvane::detail {

int listenOn(boost::asio::ip::tcp::acceptor& acceptor, const std::string& address, int port) {
  namespace asio = boost::asio;
  boost::system::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (ec) throw std::runtime_error("bad listen address '" + address + "'");
  const asio::ip::tcp::endpoint where(ip, static_cast<unsigned short>(port));
  acceptor.open(where.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(where, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message());
  return acceptor.local_endpoint().port();
}

}  // namespace Corvane::detail
