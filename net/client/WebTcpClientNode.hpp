#pragma once
// The WebSocket node of a Client_manager, used instead of TCP in WebSocket mode: connects
// to "ws://host:port/WebSocketNode" (or "wss://" when TLS is on), sends each frame as one binary message and runs every
// received message through the stream reassembly.
// Thread safety: the methods are for the main thread; the socket work runs on the workers
// and reports through NodeOwner.

#include "net/client/NodeOwner.hpp"
#include "net/client/NodeSettings.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

class WebTcpClientNode {
 public:
  static constexpr const char* kPath = "/WebSocketNode";

  WebTcpClientNode(std::weak_ptr<NodeOwner> instance, std::uint64_t tag, const NodeSettings& settings);
  ~WebTcpClientNode();
  WebTcpClientNode(const WebTcpClientNode&) = delete;
  WebTcpClientNode& operator=(const WebTcpClientNode&) = delete;

  // Resolves, connects and runs the WebSocket handshake; reports opened (the socket is
  // then connected), startFailed or connectFailed.
  void Connect(const std::string& host, int port);
  // Sends one finished frame as one binary message; a full send queue closes the node (reported).
  void SendData(std::vector<std::uint8_t> frame);
  void Close();
  [[nodiscard]] std::uint64_t bytesReceived() const;
  // The owner took frame bodies of this many bytes: reads that wait for it may go on.
  void taken(std::size_t bytes);

  struct Impl;  // the session behind the node, plain or TLS (defined in the .cpp)

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace Corvane
