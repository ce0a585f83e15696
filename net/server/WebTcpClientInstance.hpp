#pragma once
// The WebSocket server of WebSocket mode ("ws://<address>:<port>/WebSocketNode") and its
// sessions by id (process-wide, static).
// Thread safety: main thread only; sessions open on a worker and are posted here.

#include "net/server/WebSocketNode.hpp"
#include "net/server/detail/ChannelLimits.hpp"

#include <map>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace Corvane {

class WebTcpClientInstance {
 public:
  // Throws std::runtime_error when the port cannot be opened; returns the bound port.
  static int StartWebSocketServer(boost::asio::io_context& context, const std::string& address, int PORT,
                                  std::shared_ptr<const detail::ChannelLimits> limits);
  static void StopWebSocketServer();

  static void AddClient(const std::string& sessionId, WebSocketNode client);
  static void RemoveClient(const std::string& sessionId);
  // One binary message to a session; nothing for an unknown session.
  static void SendToClient(const detail::SharedFrame& message, const std::string& sessionId);
  static void SendToAll(const detail::SharedFrame& message);
  static void CloseClient(const std::string& sessionId);
  static void SendPing(const std::string& sessionId);
  [[nodiscard]] static bool hasClient(const std::string& sessionId);
  [[nodiscard]] static std::size_t clientCount();

  static void reset();

 private:
  static void onOpened(const std::string& sessionId, const std::shared_ptr<detail::FrameChannel>& session);
};

}  // namespace Corvane
