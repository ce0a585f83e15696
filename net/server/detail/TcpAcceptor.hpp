#pragma once
// The stream listener of the server: accepts connections on a worker thread and hands
// each one out as a FrameChannel (not yet reading): a plain one, or a TLS one when the
// limits carry a TLS context.
// Thread safety: construct and stop on the main thread; the callbacks run on a worker.

#include "net/server/detail/ChannelLimits.hpp"
#include "net/server/detail/FrameChannel.hpp"

#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace Corvane::detail {

class ListeningSocket;

class TcpAcceptor {
 public:
  using OnAccepted = std::function<void(std::shared_ptr<FrameChannel>)>;
  using OnError = std::function<void(const std::string&)>;

  // Binds and listens; throws std::runtime_error naming the address when that fails.
  TcpAcceptor(boost::asio::io_context& context, const std::string& address, int port,
              std::shared_ptr<const ChannelLimits> limits, OnAccepted onAccepted, OnError onError);
  ~TcpAcceptor();
  TcpAcceptor(const TcpAcceptor&) = delete;
  TcpAcceptor& operator=(const TcpAcceptor&) = delete;

  [[nodiscard]] int port() const;
  void stop();

 private:
  std::shared_ptr<ListeningSocket> listener_;
};

}  // namespace Corvane::detail
