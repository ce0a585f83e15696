// The load driver of the networking layer: many light frame clients (Packet and
// ReceiveBuffer over non-blocking sockets, several epoll threads) against one relay
// server, reporting deliveries per server CPU-second, latency percentiles and memory.
//
//   tp-net-load relay --target corvane|floor|ws --port P --pid PID [--clients 600] [--room 6]
//                     [--rate 10] [--seconds 10] [--threads 8] [--timing room|spread]
//     timing room (default): a room's players send together, as players answering the same
//     table event do, and one driver thread serves the whole room; rooms are spread evenly
//     over the period. timing spread: every client has a phase of its own.
//   tp-net-load idle  --port P --pid PID [--clients 10000] [--seconds 10]
//   tp-net-load match --port MASTER_PORT [--players 1000] [--storm 600]
//   tp-net-load flood --port P --pid PID [--idle 5000] [--partial 1000] [--partial-bytes 1048575]
//                     [--seconds 10]
//     a hostile load: idle connections that never say a word, and connections that each
//     send the start of one huge frame and stop; reports the server's memory and CPU while
//     they are held and its memory once they are gone, and how many the server kept open.
// Every run ends with one "RESULT ..." line of key=value pairs. The relay run seats its
// players as the game server's master would: TP_LINK_SECRET holds the servers' link secret.
// With --tls-ca CA_FILE the relay's clients and its master link speak TLS (the server's
// certificate must chain to CA_FILE and name "localhost").

#include "bench/common/LoadDriver.hpp"
#include "common/json/JsonRecord.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Corvane::Packet;
using Corvane::ReceiveBuffer;
using tp::bench::connectLoopback;
using tp::bench::cpuSeconds;
using tp::bench::frameOf;
using tp::bench::loopbackRoom;
using tp::bench::loopbackTlsContext;
using tp::bench::MasterLink;
using tp::bench::nowNs;
using tp::bench::percentileMs;
using tp::bench::raiseFileLimit;
using tp::bench::recvSome;
using tp::bench::rssKb;
using tp::bench::secureLoopback;
using tp::bench::sendSome;

namespace {

// The client TLS context of a TLS run; null in plain runs.
SSL_CTX* tlsContext = nullptr;

// Options as text, keyed by name without the leading dashes. A missing key falls back to the
// caller's default, so each run mode states its own defaults where it reads them.
struct Args {
  std::map<std::string, std::string> values;
  std::string get(const std::string& key, const std::string& fallback) const {
    auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
  }
  // The fallback takes the same path through text as a given value. std::stoi throws on text that
  // does not start with a number.
  int num(const std::string& key, int fallback) const { return std::stoi(get(key, std::to_string(fallback))); }
};

// Selects the wire format of a connection. Corvane and Floor both use Packet frames cut by
// ReceiveBuffer, but with different kinds and fields; Ws does an HTTP upgrade and then exchanges
// WebSocket frames.
enum class Target { Corvane, Floor, Ws };

// One client connection, driven by its worker thread.
struct Conn {
  // Below zero means not connected: Worker::run opens just such connections, so setting -1 between
  // two runs asks for a reconnect, and leaving the descriptor keeps the connection.
  int fd = -1;
  SSL* ssl = nullptr;  // TLS runs
  int index = 0;
  int room = 0;
  int port = 0;
  Target target = Target::Corvane;
  std::string id;
  std::string roomId;  // Corvane room id
  std::int32_t slot = 0;
  // Set once the target's opening exchange is done; no message is sent before that. open() clears
  // it, so a reconnected client counts towards Shared::ready again.
  bool ready = false;
  bool wsOpen = false;
  // Time in nanoseconds, on the clock of nowNs(), from which the next message is due.
  std::int64_t nextSend = 0;
  std::int64_t sent = 0;
  std::int64_t seq = 0;
  // Set when a message carrying this client's own index comes back. It is atomic because the storm
  // polls it from the main thread while a worker sets it.
  std::atomic<bool> heardSelf{false};
  // Bytes not yet taken by the socket, in sending order. Only flush() removes from the front, so a
  // partly sent frame is continued and never mixed with the next.
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> in;  // WebSocket bytes not yet parsed
  ReceiveBuffer frames{1 << 20};
  std::function<void(Conn&, Packet&, std::int32_t kind)> onCorvane;  // extra handling of layer frames
};

// Counters of one worker. They have no lock: the worker's thread alone writes them, and the main
// thread reads or resets them only after stopWorkers has joined it.
struct Stats {
  std::vector<std::uint32_t> latencyUs;
  std::int64_t received = 0;
  std::int64_t receivedInWindow = 0;
  std::int64_t misrouted = 0;
};

// State between the main thread and the workers of one run. The atomics change while workers run;
// roomSize and padding are plain and are set before the workers start. periodNs is read only once
// a worker has seen sending as true, so it must be set before that.
struct Shared {
  std::atomic<bool> sending{false};
  std::atomic<bool> stop{false};
  std::atomic<std::int64_t> windowStart{0};
  std::atomic<std::int64_t> windowEnd{0};
  std::atomic<int> ready{0};
  int roomSize = 6;
  std::int64_t periodNs = 100'000'000;
  std::string padding;
};

// Sends from the front of the buffer until it is empty or the socket takes no more. What is left
// waits for a later call, made on the next EPOLLOUT, after a TLS read or when more is queued.
void flush(Conn& c) {
  while (!c.out.empty()) {
    const ssize_t n = sendSome(c.fd, c.ssl, c.out.data(), c.out.size());
    if (n <= 0) return;
    c.out.erase(c.out.begin(), c.out.begin() + n);
  }
}

// Appends before flushing, so new bytes can't overtake older ones still waiting. There is no lock
// on the connection: call it from the worker that owns it, or while the workers are stopped.
void queue(Conn& c, const std::vector<std::uint8_t>& bytes) {
  c.out.insert(c.out.end(), bytes.begin(), bytes.end());
  flush(c);
}

// Builds one final binary frame, masked as the protocol demands of clients. A payload under 126
// bytes has its length in the second byte, so 100 gives 0x80 | 100 = 0xE4. A longer one puts 126
// there and the length in two bytes, high byte first: 300 becomes 0x01 0x2C. This form holds at
// most 65535 bytes.
void sendWs(Conn& c, const std::string& payload) {
  std::vector<std::uint8_t> frame{0x82};
  if (payload.size() < 126) {
    frame.push_back(static_cast<std::uint8_t>(0x80 | payload.size()));
  } else {
    frame.push_back(0x80 | 126);
    frame.push_back(static_cast<std::uint8_t>(payload.size() >> 8));
    frame.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
  }
  // A zero mask leaves the payload as it is.
  const std::size_t head = frame.size();
  // The resize fills with zeros, which makes the four mask bytes; the payload is then copied in
  // behind them.
  frame.resize(head + 4 + payload.size(), 0);
  std::memcpy(frame.data() + head + 4, payload.data(), payload.size());
  queue(c, frame);
}

// The text carries what onMessage needs on arrival: the sender's index (s) and the sending time
// (t). That way latency and routing are checked without a table of messages under way.
std::string messageText(const Conn& c, const Shared& shared, std::int64_t t) {
  std::string text = "{\"type\":\"relay\",\"ConnectionId\":\"\",\"s\":" + std::to_string(c.index) +
                     ",\"q\":" + std::to_string(c.seq) + ",\"t\":" + std::to_string(t) + ",\"pad\":\"";
  const std::size_t want = 100;
  // Pads the text to 100 bytes, two of them the closing quote and brace: after a 75-byte start
  // come 100 - 75 - 2 = 23 padding bytes. The comparison comes first because the unsigned
  // subtraction would wrap for a long start. With an empty padding string, as in the storm, the
  // text stays shorter.
  text += shared.padding.substr(0, want > text.size() + 2 ? want - text.size() - 2 : 0);
  text += "\"}";
  return text;
}

// The time is taken before the message is built and queued, so time spent waiting in the out
// buffer counts as latency. The counters rise when the message is queued, not when the socket has
// taken it.
void sendMessage(Conn& c, const Shared& shared) {
  const std::int64_t t = nowNs();
  const std::string text = messageText(c, shared, t);
  ++c.seq;
  ++c.sent;
  switch (c.target) {
    case Target::Corvane: {
      Packet p(5);
      p.Write(c.roomId);
      p.Write(text);
      queue(c, frameOf(p));
      break;
    }
    case Target::Floor: {
      Packet p(2);
      p.Write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      queue(c, frameOf(p));
      break;
    }
    case Target::Ws:
      sendWs(c, text);
      break;
  }
}

// Reads the number right behind the key, which must include its quotes and colon: for "s": the
// text "s":17,"q":3 gives 17. Returns -1 when the key is absent, which onMessage counts as
// misrouted.
long field(const std::string_view text, const char* key) {
  const auto at = text.find(key);
  if (at == std::string_view::npos) return -1;
  return std::strtol(text.data() + at + std::strlen(key), nullptr, 10);
}

void onMessage(Conn& c, std::string_view text, Shared& shared, Stats& stats) {
  const long s = field(text, "\"s\":");
  const long t = field(text, "\"t\":");
  const auto at = text.find("\"t\":");
  const std::int64_t sentAt = at == std::string_view::npos ? 0 : std::strtoll(text.data() + at + 4, nullptr, 10);
  (void)t;
  ++stats.received;
  if (s == c.index) c.heardSelf = true;
  // Rooms are blocks of consecutive indexes, as relay() assigns them: with six to a room, sender
  // 13 belongs to room 13 / 6 = 2, and any other room receiving its message counts a misroute.
  if (s < 0 || s / shared.roomSize != c.room) ++stats.misrouted;
  // The window is judged by sending time, not arrival. A message sent just before the end still
  // counts when it arrives later, while one from the warm-up stays out even if it arrives inside
  // the window.
  if (sentAt >= shared.windowStart && sentAt < shared.windowEnd) {
    ++stats.receivedInWindow;
    stats.latencyUs.push_back(static_cast<std::uint32_t>((nowNs() - sentAt) / 1000));
  }
}

// Handles one frame body by its leading kind. Kinds 1 and 3 form the registration: the client
// answers 1 with its slot and id, and 3 makes it ready. Kind 6 is answered with the slot, and 5
// carries a relayed message. Kinds 1, 5 and 6 return at once, so onCorvane sees just the others.
void onCorvaneFrame(Conn& c, std::span<const std::uint8_t> body, Shared& shared, Stats& stats) {
  Packet p(body);
  const std::int32_t kind = p.ReadInt();
  switch (kind) {
    case 1: {
      (void)p.ReadString();
      c.slot = p.ReadInt();
      Packet reply(1);
      reply.Write(c.slot);
      reply.Write(c.id);
      queue(c, frameOf(reply));
      return;
    }
    case 3:
      c.slot = p.ReadInt();
      c.id = p.ReadString();
      // A repeated frame of this kind must not raise the shared count twice, or waitReady would
      // return while other clients are still registering.
      if (!c.ready) {
        c.ready = true;
        ++shared.ready;
      }
      break;
    case 6: {
      Packet answer(6);
      answer.Write(c.slot);
      queue(c, frameOf(answer));
      return;
    }
    case 5: {
      (void)p.ReadString();
      const std::string json = p.ReadString();
      onMessage(c, json, shared, stats);
      return;
    }
    default:
      break;
  }
  if (c.onCorvane) {
    // The switch may have read fields from p already, so the handler gets a second reader over the
    // same body, placed just behind the kind.
    Packet again(body);
    (void)again.ReadInt();
    c.onCorvane(c, again, kind);
  }
}

// Reads until recvSome has nothing more to give. The loop is needed because the sockets are
// registered edge-triggered: bytes left behind would cause no new event by themselves. The chunk
// buffer is shared by the worker's connections, so unfinished data is kept in c.in or c.frames.
void onReadable(Conn& c, Shared& shared, Stats& stats, std::vector<std::uint8_t>& chunk) {
  for (;;) {
    const ssize_t n = recvSome(c.fd, c.ssl, chunk.data(), chunk.size());
    if (n <= 0) return;
    const std::span<const std::uint8_t> bytes(chunk.data(), static_cast<std::size_t>(n));
    if (c.target == Target::Ws) {
      c.in.insert(c.in.end(), bytes.begin(), bytes.end());
      std::size_t pos = 0;
      if (!c.wsOpen) {
        const std::string_view head(reinterpret_cast<const char*>(c.in.data()), c.in.size());
        const auto end = head.find("\r\n\r\n");
        // The reply header may arrive in pieces; the bytes stay in c.in and the search starts over
        // after the next read.
        if (end == std::string_view::npos) continue;
        // WebSocket frames may follow the header in the same read, so parsing goes on right behind
        // the blank line. The client's first message is its room number as text.
        pos = end + 4;
        c.wsOpen = true;
        sendWs(c, std::to_string(c.room));
        c.ready = true;
        ++shared.ready;
      }
      // Takes complete frames off the front. Two bytes are needed to see the short length and four
      // for the 16-bit one; on an unfinished frame the loop stops and pos stays at its start.
      // Frames from a server carry no mask, so the payload directly follows the length.
      while (c.in.size() - pos >= 2) {
        std::size_t length = c.in[pos + 1] & 0x7F;
        std::size_t header = 2;
        if (length == 126) {
          if (c.in.size() - pos < 4) break;
          length = (static_cast<std::size_t>(c.in[pos + 2]) << 8) | c.in[pos + 3];
          header = 4;
        }
        if (c.in.size() - pos < header + length) break;
        // Binary (2) and text (1) frames are messages; frames with other opcodes are stepped over.
        if ((c.in[pos] & 0x0F) == 2 || (c.in[pos] & 0x0F) == 1)
          onMessage(c, std::string_view(reinterpret_cast<const char*>(c.in.data() + pos + header), length), shared,
                    stats);
        pos += header + length;
      }
      // Removes all parsed frames in one go after the loop, rather than moving the remaining bytes
      // once per frame.
      c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(pos));
      continue;
    }
    c.frames.append(bytes, [&](std::span<const std::uint8_t> body) {
      if (c.target == Target::Corvane) {
        onCorvaneFrame(c, body, shared, stats);
      } else {
        // The message text of a floor frame begins after the four bytes of its leading integer.
        onMessage(c, std::string_view(reinterpret_cast<const char*>(body.data() + 4), body.size() - 4), shared, stats);
      }
    });
  }
}

// Opens the connection and starts its handshake.
void open(Conn& c, int epollFd) {
  // Also serves reconnects: the TLS session of the previous socket is freed, and all buffers are
  // emptied so that no half frame of the old connection runs into the new one.
  c.fd = connectLoopback(c.port, false);
  if (c.ssl != nullptr) SSL_free(c.ssl);
  c.ssl = c.target == Target::Corvane ? secureLoopback(tlsContext, c.fd) : nullptr;
  c.ready = false;
  c.wsOpen = false;
  c.frames.clear();
  c.in.clear();
  c.out.clear();
  epoll_event ev{};
  // With edge triggering, EPOLLOUT can stay registered without waking the worker all the time. Its
  // first event, when the socket becomes writable, sends what is prepared below.
  ev.events = EPOLLIN | EPOLLOUT | EPOLLET;
  // epoll hands this pointer back with each event, so a Conn must keep its address while
  // registered; the run modes hold them through unique_ptr.
  ev.data.ptr = &c;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, c.fd, &ev);
  if (c.target == Target::Floor) {
    // The opening bytes go straight into the out buffer, since the socket may not be writable yet.
    // A Corvane client prepares nothing: it speaks after the server's frame of kind 1.
    Packet join(1);
    join.Write(static_cast<std::int32_t>(c.room));
    c.out = frameOf(join);
  } else if (c.target == Target::Ws) {
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    c.out.assign(request.begin(), request.end());
  }
}

// One epoll thread with its share of the connections.
struct Worker {
  // Borrowed pointers: the run mode owns the connections and must keep them until the worker's
  // thread is joined.
  std::vector<Conn*> conns;
  Stats stats;
  std::thread thread;
  int epollFd = ::epoll_create1(0);

  void run(Shared& shared) {
    std::vector<epoll_event> events(512);
    std::vector<std::uint8_t> chunk(65536);
    for (Conn* c : conns) {
      // Connections that are already open stay as they are, which lets a run stop its workers, use
      // the sockets itself and start the workers again.
      if (c->fd < 0) open(*c, epollFd);
    }
    while (!shared.stop) {
      // The timeout of 1 ms bounds how late a due message goes out, or a stop is noticed, when no
      // socket has an event.
      const int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), 1);
      for (int i = 0; i < n; ++i) {
        Conn& c = *static_cast<Conn*>(events[static_cast<std::size_t>(i)].data.ptr);
        if (events[static_cast<std::size_t>(i)].events & EPOLLOUT) {
          flush(c);
          // Here a floor client counts as ready as soon as its join frame has left the out buffer;
          // no answer is awaited.
          if (c.target == Target::Floor && !c.ready && c.out.empty()) {
            c.ready = true;
            ++shared.ready;
          }
        }
        if (events[static_cast<std::size_t>(i)].events & EPOLLIN) {
          onReadable(c, shared, stats, chunk);
          // TLS: a read may have finished the handshake or freed the session to write.
          if (c.ssl != nullptr) {
            if (!SSL_is_init_finished(c.ssl)) SSL_do_handshake(c.ssl);
            flush(c);
          }
        }
        // Outside the read branch too, because the client speaks first in TLS: the event that
        // reports the socket writable has to start the handshake.
        if (c.ssl != nullptr && !SSL_is_init_finished(c.ssl)) SSL_do_handshake(c.ssl);
      }
      if (!shared.sending) continue;
      const std::int64_t now = nowNs();
      for (Conn* c : conns) {
        if (!c->ready || now < c->nextSend) continue;
        sendMessage(*c, shared);
        // Adding the period to the due time, not to the current time, keeps the rate steady when a
        // pass runs late.
        c->nextSend += shared.periodNs;
        // Drops the backlog of a client more than one period behind. With a period of 100 ms, a
        // message due at 1000 and sent at 1250 moves to 1100, which is before 1150, so the next is
        // due at 1250. Sent at 1150, it would keep 1100 and catch up on the next pass.
        if (c->nextSend < now - shared.periodNs) c->nextSend = now;
      }
    }
  }
};

// Runs every worker on a thread of its own until stopWorkers.
void startWorkers(std::vector<Worker>& workers, Shared& shared) {
  // Cleared before the threads start, or they would leave their loop at once. The threads hold
  // references to the workers and to shared, so the vector must not be resized before stopWorkers,
  // and each start needs its stop before the next.
  shared.stop = false;
  for (auto& w : workers) w.thread = std::thread([&w, &shared] { w.run(shared); });
}

void stopWorkers(std::vector<Worker>& workers, Shared& shared) {
  shared.stop = true;
  for (auto& w : workers) w.thread.join();
}

// Polls the count of ready clients until it reaches count or the time is up. The final comparison
// reads the counter again, so a client that gets ready at the very end still counts.
bool waitReady(Shared& shared, int count, double seconds) {
  const auto deadline = nowNs() + static_cast<std::int64_t>(seconds * 1e9);
  while (shared.ready < count && nowNs() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return shared.ready >= count;
}

int relay(const Args& args) {
  const std::string targetName = args.get("target", "corvane");
  const Target target = targetName == "floor" ? Target::Floor : targetName == "ws" ? Target::Ws : Target::Corvane;
  const int port = args.num("port", 0);
  const int pid = args.num("pid", 0);
  const int clients = args.num("clients", 600);
  const int threads = args.num("threads", 8);
  const double seconds = std::stod(args.get("seconds", "10"));
  const std::string timing = args.get("timing", "room");
  if (timing != "room" && timing != "spread") {
    std::printf("RESULT relay error=timing\n");
    return 1;
  }
  const bool roomTiming = timing == "room";
  Shared shared;
  shared.roomSize = args.num("room", 6);
  // A rate of 10 messages per second gives a period of 100 ms. The rate must not be zero.
  shared.periodNs = 1'000'000'000LL / args.num("rate", 10);
  shared.padding.assign(200, 'x');

  std::vector<std::unique_ptr<Conn>> conns;
  const long rssBefore = rssKb(pid);
  // Part of every player, room and link id, to keep the names of successive runs against one
  // server apart.
  const std::string run = std::to_string(nowNs() % 100000);
  for (int i = 0; i < clients; ++i) {
    auto c = std::make_unique<Conn>();
    c->index = i;
    c->room = i / shared.roomSize;
    c->port = port;
    c->target = target;
    c->id = "p" + run + "x" + std::to_string(i);
    c->roomId = "room" + run + "x" + std::to_string(c->room);
    conns.push_back(std::move(c));
  }
  if (target == Target::Corvane) {
    // Players are seated before any client connects. The link lives just for this block and is
    // gone when the workers start.
    MasterLink link(port, tlsContext);
    const std::string linkId = "GS-bench" + run;
    if (!link.handshakeWithSecretFromEnvironment(linkId)) {
      std::printf("RESULT relay error=link\n");
      return 1;
    }
    const bool seated = link.seatAll(conns.size(), [&](std::size_t i, auto& room, auto& request) {
      room = loopbackRoom(conns[i]->roomId, linkId, port);
      request.ConnectionId = conns[i]->id;
      request.maxPlayers = 6;
      request.removePlayerTime = 120;
      request.parameters = {{"bench", "relay"}};
    });
    if (!seated) {
      std::printf("RESULT relay error=seating\n");
      return 1;
    }
  }
  std::vector<Worker> workers(static_cast<std::size_t>(threads));
  for (auto& c : conns) {
    // With eight threads, rooms 0, 8 and 16 share worker 0. In room timing a whole room must sit
    // on one worker so that its players are sent for in the same pass.
    const int worker = (roomTiming ? c->room : c->index) % threads;
    workers[static_cast<std::size_t>(worker)].conns.push_back(c.get());
  }
  startWorkers(workers, shared);
  if (!waitReady(shared, clients, 60)) {
    stopWorkers(workers, shared);
    std::printf("RESULT relay target=%s clients=%d error=not_ready ready=%d\n", targetName.c_str(), clients,
                shared.ready.load());
    return 1;
  }
  // Spread the first sends over one period, by room or by client.
  const std::int64_t start = nowNs() + 100'000'000;
  // Rounds up for a last room that is not full: 600 clients in sixes make 100 rooms, 601 make 101.
  const int rooms = (clients + shared.roomSize - 1) / shared.roomSize;
  for (auto& c : conns) {
    // With a period of 100 ms, room 25 of 100 starts 25 ms in, and in spread timing client 300 of
    // 600 starts 50 ms in. Multiplying before dividing keeps the fraction.
    c->nextSend = roomTiming ? start + shared.periodNs * c->room / rooms : start + shared.periodNs * c->index / clients;
  }
  // Messages of the first two seconds are sent and relayed but stay out of the latency and CPU
  // figures. They do count in sent, expected and received.
  const std::int64_t warmup = 2'000'000'000;
  shared.windowStart = start + warmup;
  shared.windowEnd = start + warmup + static_cast<std::int64_t>(seconds * 1e9);
  // Must come after the window and the due times are set: workers read nextSend only once they
  // have seen this flag, which is what makes the plain fields visible to them.
  shared.sending = true;
  while (nowNs() < shared.windowStart) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double cpu0 = cpuSeconds(pid);
  while (nowNs() < shared.windowEnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double cpu1 = cpuSeconds(pid);
  const long rssAfter = rssKb(pid);
  shared.sending = false;
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the last relays arrive
  // Joining the threads comes before the sums below, which read the workers' counters without a
  // lock.
  stopWorkers(workers, shared);

  std::int64_t sent = 0, received = 0, inWindow = 0, misrouted = 0;
  std::vector<std::uint32_t> latency;
  std::int64_t expected = 0;
  for (auto& c : conns) {
    sent += c->sent;
    // The last room may hold fewer players than the others.
    const int members = std::min(shared.roomSize, clients - c->room * shared.roomSize);
    // Each message should come back to every member of the room, its sender included. With 602
    // clients in sixes, room 100 has min(6, 602 - 600) = 2 members, so each of its messages counts
    // twice.
    expected += c->sent * members;
  }
  for (auto& w : workers) {
    received += w.stats.received;
    inWindow += w.stats.receivedInWindow;
    misrouted += w.stats.misrouted;
    latency.insert(latency.end(), w.stats.latencyUs.begin(), w.stats.latencyUs.end());
  }
  const double cpu = cpu1 - cpu0;
  // The lost and misrouted counts cover the whole run, warm-up included, while deliveries, CPU
  // time and percentiles cover the window.
  std::printf(
      "RESULT relay target=%s timing=%s clients=%d sent=%lld expected=%lld received=%lld lost=%lld misrouted=%lld "
      "window_deliveries=%lld cpu_s=%.3f cpu_share=%.3f per_cpu_s=%.0f p50_ms=%.2f p99_ms=%.2f p999_ms=%.2f "
      "rss_kb=%ld rss_growth_kb=%ld\n",
      targetName.c_str(), timing.c_str(), clients, static_cast<long long>(sent), static_cast<long long>(expected),
      static_cast<long long>(received), static_cast<long long>(expected - received), static_cast<long long>(misrouted),
      static_cast<long long>(inWindow), cpu, cpu / seconds, cpu > 0 ? static_cast<double>(inWindow) / cpu : 0.0,
      percentileMs(latency, 0.50), percentileMs(latency, 0.99), percentileMs(latency, 0.999), rssAfter,
      rssAfter - rssBefore);
  for (auto& c : conns) ::close(c->fd);
  return 0;
}

// Registers clients that then send no messages of their own and just answer the server's frames,
// and measures the server's CPU share and memory growth per client. If some fail to register in
// time, the figures are still taken and the result line carries an error.
int idle(const Args& args) {
  const int port = args.num("port", 0);
  const int pid = args.num("pid", 0);
  const int clients = args.num("clients", 10000);
  const double seconds = std::stod(args.get("seconds", "10"));
  Shared shared;
  std::vector<std::unique_ptr<Conn>> conns;
  const long rssBefore = rssKb(pid);
  for (int i = 0; i < clients; ++i) {
    auto c = std::make_unique<Conn>();
    c->index = i;
    c->port = port;
    c->id = "idle" + std::to_string(i);
    conns.push_back(std::move(c));
  }
  std::vector<Worker> workers(4);
  for (auto& c : conns) workers[static_cast<std::size_t>(c->index % 4)].conns.push_back(c.get());
  startWorkers(workers, shared);
  const bool ready = waitReady(shared, clients, 120);
  // Lets the registrations settle so that their cost stays out of the CPU sample.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double cpu0 = cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu1 = cpuSeconds(pid);
  const long rssAfter = rssKb(pid);
  stopWorkers(workers, shared);
  std::printf("RESULT idle clients=%d registered=%d cpu_share=%.4f rss_kb=%ld per_client_bytes=%.0f%s\n", clients,
              shared.ready.load(), (cpu1 - cpu0) / seconds, rssAfter,
              1024.0 * static_cast<double>(rssAfter - rssBefore) / clients, ready ? "" : " error=not_all_registered");
  for (auto& c : conns) ::close(c->fd);
  return 0;
}

// Measures two things in a row: how long players wait for a room when all ask at once, and how
// fast the first of them return to their game server after a common drop. Workers are stopped
// between the phases so that this thread can use the connections itself.
int match(const Args& args) {
  const int port = args.num("port", 0);
  const int players = args.num("players", 1000);
  const int storm = std::min(players, args.num("storm", 600));
  Shared shared;
  std::vector<std::unique_ptr<Conn>> conns;
  // Guards waits, which workers on different threads append to. The vectors indexed by player need
  // no lock: they have their full size from the start and each player's handler writes just its
  // own element.
  std::mutex lock;
  std::vector<std::uint32_t> waits;
  std::atomic<int> seated{0};
  std::vector<std::int64_t> asked(static_cast<std::size_t>(players), 0);
  std::vector<int> gamePort(static_cast<std::size_t>(players), 0);
  std::vector<std::string> roomOf(static_cast<std::size_t>(players));
  for (int i = 0; i < players; ++i) {
    auto c = std::make_unique<Conn>();
    c->index = i;
    c->port = port;
    c->id = "mm" + std::to_string(nowNs() % 100000) + "x" + std::to_string(i);
    // Runs on the worker threads and captures this function's locals by reference, so the workers
    // have to be joined before those locals go away.
    c->onCorvane = [&](Conn& conn, Packet& p, std::int32_t kind) {
      if (kind != 4) return;
      const std::string json = p.ReadString();
      if (json.find("\"room_success\"") == std::string::npos) return;
      const auto i2 = static_cast<std::size_t>(conn.index);
      const auto at = json.find("\"roomId\":\"");
      // The key with its quotes and colon is 10 characters long, so the id starts at at + 10 and
      // runs to the next quote.
      roomOf[i2] = json.substr(at + 10, json.find('"', at + 10) - at - 10);
      gamePort[i2] = static_cast<int>(field(json, "\"Port\":"));
      std::lock_guard guard(lock);
      waits.push_back(static_cast<std::uint32_t>((nowNs() - asked[i2]) / 1000));
      // Raised last, after the room, port and wait are stored, since the main thread stops waiting
      // once this count is complete.
      ++seated;
    };
    conns.push_back(std::move(c));
  }
  std::vector<Worker> workers(4);
  for (auto& c : conns) workers[static_cast<std::size_t>(c->index % 4)].conns.push_back(c.get());
  startWorkers(workers, shared);
  if (!waitReady(shared, players, 60)) {
    std::printf("RESULT match error=not_registered registered=%d\n", shared.ready.load());
    stopWorkers(workers, shared);
    return 1;
  }
  // From here this thread owns the connections. The sockets stay open, and input that arrives
  // meanwhile is reported by epoll when the workers start again.
  stopWorkers(workers, shared);
  // Ask for rooms from this thread, one after the other, as fast as the sockets take them.
  const std::int64_t begin = nowNs();
  for (auto& c : conns) {
    Corvane::FindRoom request;
    request.ConnectionId = c->id;
    request.maxPlayers = 6;
    request.removePlayerTime = 120;
    request.parameters = {{"bench", "match"}};
    Packet p(4);
    p.Write(tp::json::toJson(request));
    // Noted just before the request is queued. Answers are read only after the workers restart, so
    // a player's wait includes the rest of this loop.
    asked[static_cast<std::size_t>(c->index)] = nowNs();
    queue(*c, frameOf(p));
  }
  startWorkers(workers, shared);
  const auto deadline = nowNs() + 60'000'000'000LL;
  while (seated < players && nowNs() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double all = static_cast<double>(nowNs() - begin) / 1e9;
  stopWorkers(workers, shared);
  std::printf("RESULT match players=%d seated=%d p50_ms=%.2f p99_ms=%.2f all_s=%.3f\n", players, seated.load(),
              percentileMs(waits, 0.5), percentileMs(waits, 0.99), all);

  // The storm: the first `storm` players join their game server, drop at once and come back.
  Shared game;
  std::vector<std::unique_ptr<Conn>> gameConns;
  for (int i = 0; i < storm; ++i) {
    auto c = std::make_unique<Conn>();
    c->index = i;
    c->room = 0;
    c->port = gamePort[static_cast<std::size_t>(i)];
    // Same id and room as in the match, since the game server is to find the seat the master
    // arranged.
    c->id = conns[static_cast<std::size_t>(i)]->id;
    c->roomId = roomOf[static_cast<std::size_t>(i)];
    gameConns.push_back(std::move(c));
  }
  game.roomSize = 1 << 30;  // every relay counts as routed: rooms here mix players
  std::vector<Worker> gameWorkers(4);
  for (auto& c : gameConns) gameWorkers[static_cast<std::size_t>(c->index % 4)].conns.push_back(c.get());
  startWorkers(gameWorkers, game);
  if (!waitReady(game, storm, 60)) {
    std::printf("RESULT storm error=not_registered registered=%d\n", game.ready.load());
    stopWorkers(gameWorkers, game);
    return 1;
  }
  stopWorkers(gameWorkers, game);
  const std::int64_t dropped = nowNs();
  for (auto& c : gameConns) {
    ::close(c->fd);
    // Makes the restarted worker open a new connection; closing the old descriptor alone would
    // not.
    c->fd = -1;
    c->heardSelf = false;
  }
  // Back: register again, then send one probe each; seated = the game server relays it.
  game.ready = 0;
  game.windowStart = dropped;
  game.windowEnd = std::numeric_limits<std::int64_t>::max();
  for (auto& w : gameWorkers) {
    w.stats = Stats{};
    ::close(w.epollFd);
    w.epollFd = ::epoll_create1(0);
  }
  startWorkers(gameWorkers, game);
  // A timeout does not end the run here: the probes go out from whoever is registered, and the
  // seated count shows how many came back.
  waitReady(game, storm, 60);
  const double registered = static_cast<double>(nowNs() - dropped) / 1e9;
  game.periodNs = 3'600'000'000'000LL;
  // A due time of 0 has long passed, so a ready client sends on the worker's next pass after
  // sending is set. The order matters, as workers read nextSend once they see the flag.
  for (auto& c : gameConns) c->nextSend = 0;
  game.sending = true;  // one probe each (the next is an hour away)
  const auto stormDeadline = nowNs() + 60'000'000'000LL;
  int back_ = 0;
  while (nowNs() < stormDeadline) {
    back_ = 0;
    for (auto& c : gameConns) back_ += c->heardSelf ? 1 : 0;
    if (back_ >= storm) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double back = static_cast<double>(nowNs() - dropped) / 1e9;
  stopWorkers(gameWorkers, game);
  std::printf("RESULT storm clients=%d registered_s=%.3f seated_s=%.3f seated=%d\n", storm, registered, back, back_);
  return 0;
}

}  // namespace

// Whether the peer has closed the connection: what it sent (a welcome) is read and dropped
// until the end of the stream or nothing more to read.
bool closedByPeer(int fd) {
  // recv returns 0 at the end of the stream. An error other than "nothing to read now", such as a
  // reset, also counts as closed.
  char bytes[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n > 0) continue;
    return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
  }
}

// Uses plain sockets without workers, as nothing is to be answered. In fds the first idleCount
// entries stay silent and the rest send the unfinished frame, so the index alone tells the two
// groups apart.
int flood(const Args& args) {
  const int port = args.num("port", 0);
  const int pid = args.num("pid", 0);
  const int idleCount = args.num("idle", 5000);
  const int partialCount = args.num("partial", 1000);
  const int partialBytes = args.num("partial-bytes", 1024 * 1024 - 1);
  const double seconds = std::stod(args.get("seconds", "10"));
  const long rssBefore = rssKb(pid);
  std::vector<int> fds;
  for (int i = 0; i < idleCount + partialCount; ++i) fds.push_back(connectLoopback(port, false));
  // The start of a frame of 1 MiB, then all but its last byte.
  std::vector<std::uint8_t> start(4 + static_cast<std::size_t>(partialBytes), 'x');
  // The announced length is 1,048,576 while the default body is 1,048,575 bytes, so the frame
  // stays one byte short and the server has to keep waiting. A partial-bytes value must stay below
  // this length for that to hold.
  const std::int32_t length = 1024 * 1024;
  std::memcpy(start.data(), &length, 4);
  std::vector<std::size_t> sent(fds.size(), 0);
  const std::int64_t writeUntil = nowNs() + 20'000'000'000LL;
  for (bool pending = partialCount > 0; pending && nowNs() < writeUntil;) {
    pending = false;
    // Each pass offers every connection its remaining bytes once, so one that the server reads
    // slowly doesn't hold up the others. The 20-second limit ends the writing even if some never
    // take it all.
    for (int i = idleCount; i < idleCount + partialCount; ++i) {
      auto& done = sent[static_cast<std::size_t>(i)];
      if (done >= start.size()) continue;
      const ssize_t n =
          ::send(fds[static_cast<std::size_t>(i)], start.data() + done, start.size() - done, MSG_NOSIGNAL);
      if (n > 0) done += static_cast<std::size_t>(n);
      // ENOTCONN is retried because a non-blocking connect may still be under way. A refused
      // connection is marked as complete, or it would keep the loop pending until the time limit.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN) done = start.size();  // refused
      pending = pending || done < start.size();
    }
    if (pending) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double cpu0 = cpuSeconds(pid);
  long rssPeak = 0;
  const std::int64_t holdUntil = nowNs() + static_cast<std::int64_t>(seconds * 1e9);
  while (nowNs() < holdUntil) {
    // The peak is the highest of samples taken every 100 ms during the hold; the writing phase
    // before it is not sampled.
    rssPeak = std::max(rssPeak, rssKb(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const double cpu1 = cpuSeconds(pid);
  int open = 0;
  // Has to run before this side closes its descriptors. Idle and partial connections are counted
  // together.
  for (int fd : fds) open += closedByPeer(fd) ? 0 : 1;
  for (int fd : fds) ::close(fd);
  // Gives the server time to notice the closed connections and release their memory before the
  // last sample.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const long rssAfter = rssKb(pid);
  std::printf(
      "RESULT flood connections=%zu open_after_hold=%d cpu_share=%.3f rss_before_kb=%ld rss_peak_kb=%ld "
      "rss_after_close_kb=%ld\n",
      fds.size(), open, (cpu1 - cpu0) / seconds, rssBefore, rssPeak, rssAfter);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tp-net-load relay|idle|match|flood --key value ...\n");
    return 2;
  }
  Args args;
  // Options come in pairs after the mode: --port 7000 is stored as port = 7000. A last key without
  // a value is ignored.
  for (int i = 2; i + 1 < argc; i += 2) args.values[std::string(argv[i]).substr(2)] = argv[i + 1];
  // Each client takes a descriptor of its own, so thousands of them can exceed the usual limit per
  // process.
  raiseFileLimit();
  // The context is set before any worker thread exists and not changed afterwards, so the threads
  // read the pointer without a lock.
  if (const std::string ca = args.get("tls-ca", ""); !ca.empty() && (tlsContext = loopbackTlsContext(ca)) == nullptr) {
    std::printf("RESULT error=tls-ca\n");
    return 1;
  }
  const std::string mode = argv[1];
  if (mode == "relay") return relay(args);
  if (mode == "idle") return idle(args);
  if (mode == "match") return match(args);
  if (mode == "flood") return flood(args);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
