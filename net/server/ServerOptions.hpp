#pragma once
// How a socket server runs beyond its slot count, port and id prefix: the frame loop whose
// clock and routines time its pings and timers, where it listens, its worker threads, the
// per-client send limit and the secret of master-server links. Transports and the maximum frame come from
// SharedVariables.

#include <cstddef>
#include <functional>
#include <string>

namespace tp::engine {
class FrameLoop;
}

namespace Corvane {

struct ServerOptions {
  tp::engine::FrameLoop* loop = nullptr;        // required: clock, pings, removal timer, countdowns
  std::string bindAddress = "0.0.0.0";          // tests use 127.0.0.1
  int workerThreads = 2;                        // socket worker threads
  std::size_t maxSendQueueBytes = 1024 * 1024;  // a client whose unsent frames pass this is dropped
  bool traceMessages = false;                   // a log line for every received message
  // The secret of master-server links: a master server presents it after "_" in its
  // handshake text on every game server; a game server takes "join_room" and
  // "server_info" only from a connection that presented it (empty: from none).
  std::string linkSecret;
  std::function<void()> wake;  // wakes the main loop when frames are queued (any thread)
};

}  // namespace Corvane
