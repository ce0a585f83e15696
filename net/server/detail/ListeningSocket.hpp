#pragma once
// The listening socket both stream acceptors (plain TCP and WebSocket) run: it accepts on
// a strand of its own until closed and hands every accepted socket, bound to a strand of
// its own, to the acceptor. For the transport .cpp files only: it includes Asio.
// Thread safety: open() on the main thread; close() from any thread; the callbacks run on
// a worker, one at a time.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <functional>
#include <memory>
#include <string>

namespace Corvane::detail {

class ListeningSocket : public std::enable_shared_from_this<ListeningSocket> {
 public:
  using OnSocket = std::function<void(boost::asio::ip::tcp::socket)>;
  using OnError = std::function<void(const std::string&)>;

  // Opens `address`:`port` with address reuse, binds, listens and starts accepting. Throws
  // std::runtime_error naming the address on failure.
  [[nodiscard]] static std::shared_ptr<ListeningSocket> open(boost::asio::io_context& context,
                                                             const std::string& address, int port, OnSocket onSocket,
                                                             OnError onError);
  ListeningSocket(boost::asio::io_context& context, OnSocket onSocket, OnError onError);

  // The bound port (the chosen one when 0 was asked for).
  [[nodiscard]] int port() const { return port_; }
  // Closes the socket on its own strand; the listener stays alive until then.
  void close();

 private:
  void accept();

  boost::asio::io_context& context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  OnSocket onSocket_;
  OnError onError_;
  int port_ = 0;
};

}  // namespace Corvane::detail
