#pragma once
// What a Client_manager gives each node (TCP, UDP, WebSocket) it opens: the workers its
// socket runs on, the sizes it keeps to and, for stream nodes, whether they speak TLS.

#include "net/shared/TlsSettings.hpp"

#include <cstddef>

namespace Corvane {

namespace detail {
class SocketWorkers;
}

struct NodeSettings {
  detail::SocketWorkers* workers = nullptr;  // not owned; runs until every node is gone
  std::size_t readBufferSize = 8192;         // stream nodes: bytes read at a time (a datagram is read whole)
  std::size_t maxFrameLength = 1024 * 1024;  // a longer frame ends the connection
  // Stream nodes: frames not yet written past this many bytes drop the connection (the peer
  // stopped reading); the watch loop reconnects it.
  std::size_t maxSendQueueBytes = 1024 * 1024;
  // Stream nodes: reads wait while this many bytes of received frames wait for the main
  // thread (it fell behind), and go on once half of them are taken: the backlog stays in the
  // server's send queue (which drops a player that never catches up), not in this process.
  std::size_t maxUntakenBytes = 1024 * 1024;
  TlsSettings tls;  // stream nodes: verify the server's certificate and host name when enabled
};

}  // namespace Corvane
