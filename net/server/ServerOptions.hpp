#pragma once
// How a socket server runs beyond its slot count, port and id prefix: the frame loop whose
// clock and routines time its pings and timers, where it listens, its worker threads, the
// per-client send limit, the secret of master-server links, the check of players' seat
// tickets and TLS of its stream listener. Transports and the maximum frame come from
// SharedVariables.

#include "common/tickets/SeatTicket.hpp"
#include "net/shared/TlsSettings.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tp::engine {
class FrameLoop;
}

namespace Corvane {

struct ServerOptions {
  tp::engine::FrameLoop* loop = nullptr;  // required: clock, pings, removal timer, countdowns
  std::string bindAddress = "0.0.0.0";    // tests use 127.0.0.1
  int workerThreads = 2;                  // socket worker threads; 0: the main thread runs socket work
  // Room loops (threads with their own frame loop) the rooms of a controller that allows it
  // are spread over; 1: every room runs on the main thread.
  int roomLoops = 1;
  std::size_t maxSendQueueBytes = 1024 * 1024;  // a client whose unsent frames pass this is dropped
  // Connections that have not registered yet: at most this many at once (and the slots in
  // use at most the slot count plus this), this many from one address, each closed when it
  // has not registered this many seconds after its accept, and none sending a frame longer
  // than maxFrameBeforeRegistration.
  std::size_t maxPendingConnections = 256;
  std::size_t maxPendingPerAddress = 32;
  double registerTimeoutSeconds = 10.0;
  std::size_t maxFrameBeforeRegistration = 4096;
  bool traceMessages = false;  // a log line for every received message
  // The secret of master-server links: a master server presents it after "_" in its
  // handshake text on every game server; a game server takes "join_room" and
  // "server_info" only from a connection that presented it (empty: from none).
  std::string linkSecret;
  // Players register as "<user id>_<seat ticket>"; the server checks the ticket with this
  // key and registers the bare id. With requireTickets a player registration without a
  // valid ticket for its id is refused (the connection closed); without it a bare id (or a
  // ticket that does not check) registers as before. requireTickets needs a key.
  std::optional<tp::tickets::SeatTicketKey> seatTicketKey;
  bool requireTickets = false;
  std::int64_t ticketSkewSeconds = 60;            // clocks of back end and servers differ this much at most
  std::int64_t maxTicketLifetimeSeconds = 86400;  // no ticket is issued for longer
  std::function<std::int64_t()> unixNow = tp::tickets::unixSecondsNow;  // the time base of ticket expiries
  // TLS on the TCP or WebSocket listener (certificate and key); UDP stays plain.
  TlsSettings tls;
  std::function<void()> wake;  // wakes the main loop when frames are queued (any thread)
};

}  // namespace Corvane
