#pragma once

#include "net/server/RoomInfoFields.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

struct ssl_ctx_st;
struct ssl_st;

// Pieces the socket load drivers (bench/table, bench/net_load) share. Free functions are safe
// on any thread; a MasterLink belongs to the thread that made it.
namespace tp::bench {

// Steady-clock nanoseconds.
std::int64_t nowNs();
// CPU seconds (user + system) the process has used so far; 0 when it is gone.
double cpuSeconds(int pid);
// The process's resident memory in KiB; 0 when it is gone.
long rssKb(int pid);
// Raises this process's open-file limit to its hard limit (drivers hold thousands of sockets).
void raiseFileLimit();

// A TCP socket to 127.0.0.1:port with TCP_NODELAY; a non-blocking one is still connecting.
int connectLoopback(int port, bool blocking);
// The packet's bytes with its length prefix written.
std::vector<std::uint8_t> frameOf(Corvane::Packet& packet);

// The client side of a TLS run: the server's certificate must chain to `caFile` and name
// "localhost". Null when the file cannot be used. Lives as long as the process.
ssl_ctx_st* loopbackTlsContext(const std::string& caFile);
// A TLS session over `fd` made with `context` (its handshake runs with the first read or
// write); null, for a plain socket, when the context is null.
ssl_st* secureLoopback(ssl_ctx_st* context, int fd);
// send() and recv() through the TLS session when there is one: bytes moved, 0 when the peer
// closed, -1 when nothing can move now.
ssize_t sendSome(int fd, ssl_st* ssl, const std::uint8_t* data, std::size_t size);
ssize_t recvSome(int fd, ssl_st* ssl, std::uint8_t* data, std::size_t size);
// Sends all the bytes (through `ssl` when there is one), waiting for room on a full socket.
void writeAll(int fd, const std::vector<std::uint8_t>& bytes, ssl_st* ssl = nullptr);
// The p-quantile (0..1) of microsecond values, in milliseconds; reorders the values.
double percentileMs(std::vector<std::uint32_t>& values, double p);

// A room on this game server (127.0.0.1:port) as the master `linkId` names it to the server.
Corvane::RoomInfoRecord loopbackRoom(const std::string& roomId, const std::string& linkId, int port);

// The blocking link of a game server's master: registers with the link secret, answers the
// server's pings, and seats players with join_room; over TLS when `tls` is a context.
class MasterLink {
 public:
  explicit MasterLink(int port, ssl_ctx_st* tls = nullptr);
  ~MasterLink();
  MasterLink(const MasterLink&) = delete;
  MasterLink& operator=(const MasterLink&) = delete;

  // Registers as `id` ("<link id>_<secret>"); false when the server does not confirm.
  bool handshake(const std::string& id);
  // handshake as `linkId` with the servers' link secret from TP_LINK_SECRET.
  bool handshakeWithSecretFromEnvironment(const std::string& linkId);
  // Seats `count` players, player i by `seating(i, room, request)` filling the two records, in
  // chunks that read the answers (one player_joined each) in between: a link that stops
  // reading is dropped once the server's queue for it passes its limit. False when an answer
  // does not come (20 s at most each).
  using Seating = std::function<void(std::size_t, Corvane::RoomInfoRecord&, Corvane::FindRoom&)>;
  bool seatAll(std::size_t count, const Seating& seating);

 private:
  void seat(const Corvane::RoomInfoRecord& room, const Corvane::FindRoom& request);
  bool awaitLayerMessages(int count);
  std::optional<Corvane::Packet> next(std::int32_t kind);

  int fd_;
  ssl_st* ssl_;  // TLS links
  Corvane::ReceiveBuffer buffer_{1 << 20};
  std::vector<std::vector<std::uint8_t>> pending_;
};

}  // namespace tp::bench
