/*
 * Gives load drivers the means to measure a process through /proc, open plain or TLS sockets to
 * the loopback address, and act as a game server's master. The socket helpers take a session
 * pointer that may be null, so one code path serves both plain and TLS links. MasterLink builds on
 * them: its requests go out through writeAll, and its answers come back through next(), which also
 * replies to pings. A link must complete its handshake before it seats players.
 */
#include "bench/common/LoadDriver.hpp"

#include "common/json/JsonRecord.hpp"
#include "net/server/RoomData.hpp"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>

namespace tp::bench {

using Corvane::Packet;

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double cpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name sits in parentheses and may itself hold spaces or ')', so fields are counted
  // from the last ')'. Skipping two characters lands on field 3, where the loop starts; 14 and 15
  // are user and system time in clock ticks. At 100 ticks a second, 150 + 50 ticks give 2.0
  // seconds.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stod(field);
    if (i == 15) stime = std::stod(field);
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long rssKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

void raiseFileLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

int connectLoopback(int port, bool blocking) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

std::vector<std::uint8_t> frameOf(Packet& packet) {
  packet.WriteLength();
  const auto bytes = packet.ToArray();
  return {bytes.begin(), bytes.end()};
}

ssl_ctx_st* loopbackTlsContext(const std::string& caFile) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // Partial writes let SSL_write report progress after part of a large buffer, which writeAll's
  // loop counts on. The moving-buffer mode lets a retry pass the same bytes from another address.
  SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr) == 1) return context;
  SSL_CTX_free(context);
  return nullptr;
}

ssl_st* secureLoopback(ssl_ctx_st* context, int fd) {
  if (context == nullptr) return nullptr;
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, "localhost");
  // The line above only sends the name to the server; this one makes certificate verification
  // check it.
  SSL_set1_host(ssl, "localhost");
  SSL_set_connect_state(ssl);
  return ssl;
}

ssize_t sendSome(int fd, ssl_st* ssl, const std::uint8_t* data, std::size_t size) {
  if (ssl == nullptr) return ::send(fd, data, size, MSG_NOSIGNAL);
  const int n = SSL_write(ssl, data, static_cast<int>(size));
  return n > 0 ? n : -1;
}

ssize_t recvSome(int fd, ssl_st* ssl, std::uint8_t* data, std::size_t size) {
  // MSG_DONTWAIT keeps even a blocking socket from stalling here, so next() can return to its
  // deadline check after a poll that timed out.
  if (ssl == nullptr) return ::recv(fd, data, size, MSG_DONTWAIT);
  const int n = SSL_read(ssl, data, static_cast<int>(size));
  if (n > 0) return n;
  const int error = SSL_get_error(ssl, n);
  // Only the two "want" results mean try again later. Other failures return 0 like a closed
  // connection, and next() then gives up.
  return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? -1 : 0;
}

void writeAll(int fd, const std::vector<std::uint8_t>& bytes, ssl_st* ssl) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = sendSome(fd, ssl, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else {
      // A TLS session may have to read (a handshake step) before it can write.
      pollfd p{fd, static_cast<short>(ssl != nullptr ? POLLOUT | POLLIN : POLLOUT), 0};
      ::poll(&p, 1, 100);
    }
  }
}

double percentileMs(std::vector<std::uint32_t>& values, double p) {
  if (values.empty()) return 0;
  // The index is capped so that p = 1 picks the largest value. With 200 values, p = 0.99 gives
  // index 198. nth_element puts just that value in its sorted place, which costs less than a full
  // sort.
  const std::size_t k = std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k] / 1000.0;
}

Corvane::RoomInfoRecord loopbackRoom(const std::string& roomId, const std::string& linkId, int port) {
  Corvane::RoomInfoRecord room;
  room.roomId = roomId;
  room.ServerIP = "127.0.0.1";
  room.ServerPort = port;
  room.ServerID = linkId;
  return room;
}

// A TLS link gets a non-blocking socket, so SSL_read returns instead of waiting inside next(). fd_
// must stay declared before ssl_, because the session is built from it.
MasterLink::MasterLink(int port, ssl_ctx_st* tls)
    : fd_(connectLoopback(port, tls == nullptr)), ssl_(secureLoopback(tls, fd_)) {}

MasterLink::~MasterLink() {
  // The session does not own the descriptor set with SSL_set_fd, so both are released here,
  // session first.
  if (ssl_ != nullptr) SSL_free(ssl_);
  ::close(fd_);
}

// Waits for packet kind 1, skips its string, then echoes its integer followed by the id. Kind 3 is
// the confirmation.
bool MasterLink::handshake(const std::string& id) {
  auto welcome = next(1);
  if (!welcome) return false;
  (void)welcome->ReadString();
  Packet reply(1);
  reply.Write(welcome->ReadInt());
  reply.Write(id);
  writeAll(fd_, frameOf(reply), ssl_);
  return next(3).has_value();
}

bool MasterLink::handshakeWithSecretFromEnvironment(const std::string& linkId) {
  // The game server seats players only for a link that presents its secret.
  const char* secret = std::getenv("TP_LINK_SECRET");
  return handshake(linkId + "_" + (secret != nullptr ? secret : ""));
}

bool MasterLink::seatAll(std::size_t count, const Seating& seating) {
  const std::size_t chunk = 500;
  // For 1200 players the chunks are 500, 500 and 200, and each one's answers are awaited before
  // the next is sent.
  for (std::size_t first = 0; first < count; first += chunk) {
    const std::size_t last = std::min(count, first + chunk);
    for (std::size_t i = first; i < last; ++i) {
      Corvane::RoomInfoRecord room;
      Corvane::FindRoom request;
      seating(i, room, request);
      seat(room, request);
    }
    if (!awaitLayerMessages(static_cast<int>(last - first))) return false;
  }
  return true;
}

void MasterLink::seat(const Corvane::RoomInfoRecord& room, const Corvane::FindRoom& request) {
  Corvane::RoomData data;
  data.roomInfo = tp::json::toJson(room);
  data.playerData = tp::json::toJson(request);
  Packet p(4);
  p.Write(tp::json::toJson(data));
  writeAll(fd_, frameOf(p), ssl_);
}

bool MasterLink::awaitLayerMessages(int count) {
  for (int i = 0; i < count; ++i) {
    if (!next(4)) return false;
  }
  return true;
}

// Returns the first packet of the wanted kind and discards others that come before it; later ones
// stay in pending_ for the next call. Gives nothing after 20 seconds or when the connection ends.
std::optional<Packet> MasterLink::next(std::int32_t kind) {
  const auto deadline = nowNs() + 20'000'000'000LL;
  std::vector<std::uint8_t> chunk(65536);
  while (nowNs() < deadline) {
    while (!pending_.empty()) {
      Packet p(std::span<const std::uint8_t>(pending_.front()));
      pending_.erase(pending_.begin());
      const std::int32_t k = p.ReadInt();
      if (k == 6) {  // the server's ping
        Packet answer(6);
        answer.Write(0);
        writeAll(fd_, frameOf(answer), ssl_);
      }
      if (k == kind) return p;
    }
    // TLS: bytes the session already holds are read without waiting, and a read may be
    // what moves its handshake on.
    if (ssl_ == nullptr || SSL_pending(ssl_) == 0) {
      pollfd waiting{fd_, POLLIN, 0};
      ::poll(&waiting, 1, 100);
    }
    if (ssl_ != nullptr && !SSL_is_init_finished(ssl_)) SSL_do_handshake(ssl_);
    const ssize_t n = recvSome(fd_, ssl_, chunk.data(), chunk.size());
    if (n == 0) return std::nullopt;
    if (n < 0) continue;
    // One read may complete several packets or none, so finished bodies are copied into pending_
    // and the loop goes round again.
    buffer_.append(std::span<const std::uint8_t>(chunk.data(), static_cast<std::size_t>(n)),
                   [&](std::span<const std::uint8_t> body) { pending_.emplace_back(body.begin(), body.end()); });
  }
  return std::nullopt;
}

}  // namespace tp::bench
