// The floor of the relay benchmark: a minimal single-threaded epoll relay with
// length-prefixed frames and no JSON. Frame = int32 length, int32 op, payload; op 1 joins
// the room named by the payload's int32, op 2 is relayed unchanged to every member of the
// sender's room (the sender included). What one epoll pass relays to a peer leaves in one
// write at the end of the pass; writability is watched only while a peer has a backlog.
// Usage: tp-floor-relay PORT   (prints "PORT <n>" once listening)

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Holds each connection in `peers` by descriptor, while `rooms` lists member descriptors. `main`
// appends received bytes to the sender's `in`, cuts complete frames out of it and hands them to
// `onFrame`, which only queues output and marks receivers dirty. After every event of the pass is
// handled, `flush` sends what was queued, and it also runs when a backlogged socket turns
// writable. All of this state is global and unlocked because a single thread runs the loop.
struct Peer {
  int fd = -1;
  std::int32_t room = -1;
  std::vector<std::uint8_t> in;
  std::vector<std::uint8_t> out;
  bool dirty = false;     // in this pass's flush list
  bool watching = false;  // EPOLLOUT armed
};

std::unordered_map<int, Peer> peers;
std::unordered_map<std::int32_t, std::vector<int>> rooms;
std::vector<int> dirtyPeers;
int epollFd = -1;

void flush(Peer& peer) {
  while (!peer.out.empty()) {
    const ssize_t n = ::send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full socket buffer ends the loop here, and the unsent tail stays at the front of `out`, so
    // byte order holds.
    if (n <= 0) break;
    peer.out.erase(peer.out.begin(), peer.out.begin() + n);
  }
  const bool watch = !peer.out.empty();
  // The epoll registration changes only when the backlog appears or disappears, which spares a
  // system call on ordinary flushes.
  if (watch == peer.watching) return;
  peer.watching = watch;
  epoll_event ev{};
  ev.events = EPOLLIN | (watch ? static_cast<unsigned>(EPOLLOUT) : 0u);
  ev.data.fd = peer.fd;
  ::epoll_ctl(epollFd, EPOLL_CTL_MOD, peer.fd, &ev);
}

void drop(int fd) {
  auto it = peers.find(fd);
  if (it == peers.end()) return;
  // The kernel may give this number to the next client, so it must leave the room's list before it
  // can be reused. A room of -1 means the peer never joined.
  if (it->second.room >= 0) std::erase(rooms[it->second.room], fd);
  ::close(fd);
  peers.erase(it);
}

void onFrame(Peer& peer, const std::uint8_t* frame, std::size_t size) {
  std::int32_t op = 0;
  // The caller has checked that the length is at least 4, so these bytes exist. Copying avoids an
  // unaligned read from the byte buffer.
  std::memcpy(&op, frame + 4, 4);
  // 12 bytes are the length, the op and the room number, 4 each.
  if (op == 1 && size >= 12) {
    std::memcpy(&peer.room, frame + 8, 4);
    rooms[peer.room].push_back(peer.fd);
    return;
  }
  if (op != 2 || peer.room < 0) return;
  for (int member : rooms[peer.room]) {
    Peer& to = peers[member];
    // The copy includes the length prefix, so it is already a complete frame for the receiver.
    to.out.insert(to.out.end(), frame, frame + size);
    // A watched peer already has a flush coming from EPOLLOUT, and a dirty one is already listed.
    if (!to.dirty && !to.watching) {
      to.dirty = true;
      dirtyPeers.push_back(member);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which `getsockname` then reads back for the printed
  // line.
  address.sin_port = htons(static_cast<std::uint16_t>(argc > 1 ? std::atoi(argv[1]) : 0));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4096) != 0) {
    std::perror("listen");
    return 1;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::printf("PORT %d\n", ntohs(address.sin_port));
  std::fflush(stdout);

  epollFd = ::epoll_create1(0);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listener;
  ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listener, &ev);
  std::vector<epoll_event> events(1024);
  std::vector<std::uint8_t> chunk(65536);
  for (;;) {
    const int n = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), -1);
    for (int i = 0; i < n; ++i) {
      const int fd = events[static_cast<std::size_t>(i)].data.fd;
      if (fd == listener) {
        // Drains all pending connections; the listener must be non-blocking or the last accept
        // would hang the loop.
        for (;;) {
          const int client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
          if (client < 0) break;
          ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          peers[client].fd = client;
          epoll_event add{};
          add.events = EPOLLIN;
          add.data.fd = client;
          ::epoll_ctl(epollFd, EPOLL_CTL_ADD, client, &add);
        }
        continue;
      }
      auto it = peers.find(fd);
      if (it == peers.end()) continue;
      if (events[static_cast<std::size_t>(i)].events & EPOLLOUT) flush(it->second);
      // Hang-ups and errors also go on to `recv`, whose result of 0 or less drops the peer.
      if (!(events[static_cast<std::size_t>(i)].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
      const ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
      if (got <= 0) {
        drop(fd);
        continue;
      }
      Peer& peer = it->second;
      peer.in.insert(peer.in.end(), chunk.begin(), chunk.begin() + got);
      std::size_t pos = 0;
      while (peer.in.size() - pos >= 4) {
        std::int32_t frameLength = 0;
        std::memcpy(&frameLength, peer.in.data() + pos, 4);
        // The length excludes its own 4 bytes but includes the op, hence the minimum of 4. The
        // upper limit bounds how much one frame can make `in` hold.
        if (frameLength < 4 || frameLength > (1 << 20)) {
          drop(fd);
          break;
        }
        if (peer.in.size() - pos < 4 + static_cast<std::size_t>(frameLength)) break;
        onFrame(peer, peer.in.data() + pos, 4 + static_cast<std::size_t>(frameLength));
        pos += 4 + static_cast<std::size_t>(frameLength);
      }
      // `drop` destroys the peer that `peer` refers to, so the map is asked first. With 30 bytes
      // holding two 12-byte frames, `pos` is 24 and 6 bytes wait for the next read.
      if (peers.count(fd) != 0) peer.in.erase(peer.in.begin(), peer.in.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    for (int fd : dirtyPeers) {
      // A listed peer may have been dropped later in the same pass, so it is looked up again.
      auto it = peers.find(fd);
      if (it == peers.end()) continue;
      it->second.dirty = false;
      flush(it->second);
    }
    dirtyPeers.clear();
  }
}
