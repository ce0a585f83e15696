#pragma once
// The listening socket both stream acceptors (plain TCP and WebSocket) run: it accepts on
// a strand of its own until closed and hands every accepted socket, bound to a strand of
// its own, to the acceptor. When the process runs out of descriptors (or kernel memory) it
// pauses accepting, 50 ms at first and up to a second, instead of spinning: connections
// wait in the kernel's backlog meanwhile. Failed accepts are reported at most once per
// kReportInterval, with their count. The pause and the report run on the socket layer's
// own steady clock (a worker has no engine clock). For the transport .cpp files only: it includes Asio.
// Thread safety: open() on the main thread; close() from any thread; the callbacks run on
// a worker, one at a time.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>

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
  static constexpr std::chrono::seconds kReportInterval{10};
  static constexpr std::chrono::milliseconds kFirstPause{50};
  static constexpr std::chrono::milliseconds kLongestPause{1000};

  void accept();
  void onAccept(const boost::system::error_code& ec, boost::asio::ip::tcp::socket socket);
  // Counts a failed accept; reports it when the interval since the last report has passed.
  void noteFailure(const boost::system::error_code& ec);

  boost::asio::io_context& context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  OnSocket onSocket_;
  OnError onError_;
  int port_ = 0;
  boost::asio::steady_timer pause_;                    // strand only, as below
  std::chrono::milliseconds nextPause_ = kFirstPause;  // grows while accepts keep failing
  std::uint64_t unreported_ = 0;                       // failed accepts since the last report
  std::chrono::steady_clock::time_point nextReport_{};
};

}  // namespace Corvane::detail
