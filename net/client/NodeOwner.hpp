#pragma once
// What a transport node reports to: its Client_manager. Every call arrives on the main
// thread (the node queues it on ThreadManager), tagged with the node it came from so that
// reports of a node that was since replaced can be ignored.

#include "net/shared/FrameReceiver.hpp"

#include <cstdint>
#include <string>

namespace Corvane {

class NodeOwner : public FrameReceiver {
 public:
  // The socket is open (WebSocket: handshake done).
  virtual void onNodeOpened(std::uint64_t tag) = 0;
  // The connect could not even be started (bad address, failed resolve).
  virtual void onNodeStartFailed(std::uint64_t tag, const std::string& error) = 0;
  // The connect attempt failed (refused, unreachable): logged, the connection stays connecting.
  virtual void onNodeConnectFailed(std::uint64_t tag, const std::string& error) = 0;
  // The socket ended: closed by the server, read or receive error, malformed frame.
  virtual void onNodeClosed(std::uint64_t tag, const std::string& reason) = 0;
  // A send failed, the first of a run of failures; logged only.
  virtual void onNodeSendFailed(std::uint64_t tag, const std::string& error) = 0;
  // A send worked after `failed` sends in a row had failed; logged only.
  virtual void onNodeSendsResumed(std::uint64_t tag, std::uint64_t failed) = 0;
};

}  // namespace Corvane
