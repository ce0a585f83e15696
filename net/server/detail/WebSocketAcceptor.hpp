#pragma once
// The WebSocket listener of the server: accepts connections, completes the WebSocket
// handshake on the path "/WebSocketNode" (other paths are refused) and hands each session
// out as a FrameChannel that carries one frame per binary message.
// Thread safety: construct and stop on the main thread; callbacks run on a worker.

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

class WebSocketAcceptor {
 public:
  using OnOpened = std::function<void(const std::string& sessionId, std::shared_ptr<FrameChannel>)>;
  using OnError = std::function<void(const std::string&)>;

  WebSocketAcceptor(boost::asio::io_context& context, const std::string& address, int port,
                    std::shared_ptr<const ChannelLimits> limits, OnOpened onOpened, OnError onError);
  ~WebSocketAcceptor();
  WebSocketAcceptor(const WebSocketAcceptor&) = delete;
  WebSocketAcceptor& operator=(const WebSocketAcceptor&) = delete;

  [[nodiscard]] int port() const;
  void stop();

 private:
  std::shared_ptr<ListeningSocket> listener_;
};

}  // namespace Corvane::detail
