#pragma once
// The listening socket both stream acceptors (plain TCP and WebSocket) open and close the
// same way. For the transport .cpp files only: it includes Asio.
// Thread safety: listenOn before the acceptor's first accept; closeLater from any thread.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>

#include <memory>
#include <string>

namespace Corvane::detail {

// Opens `acceptor` on `address`:`port` with address reuse, binds and listens; returns the
// port it is bound to (the chosen one when `port` is 0). Throws std::runtime_error naming
// the address on failure.
int listenOn(boost::asio::ip::tcp::acceptor& acceptor, const std::string& address, int port);

// Closes `owner->acceptor` on the acceptor's own executor, keeping the owner alive until then.
template <class Owner>
void closeLater(const std::shared_ptr<Owner>& owner) {
  boost::asio::post(owner->acceptor.get_executor(), [owner] {
    boost::system::error_code ignored;
    owner->acceptor.close(ignored);
  });
}

}  // namespace Corvane::detail
