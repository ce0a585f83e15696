/*
 * Drives one end of a loopback TCP or UDP connection for tests: sends go straight to the socket,
 * and each poll moves what has arrived into `frames`, from which the take calls remove by kind or
 * by text. Stream bytes pass through `buffer_`, which hands over complete bodies, while a datagram
 * is unwrapped on its own. The free functions at the end build the stream handshake on top:
 * welcome (kind 1) in, answer out, assign_ID (kind 3) in. The socket does not block, so waiting
 * for a frame is left to the caller's FrameWait or to repeated polls.
 */
#include "tests/net/server/FrameTestClient.hpp"

#include "net/shared/FrameLayout.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace Corvane::test {

// Reading the kind moves the copy's read position past it, so the caller's first read gets the
// first payload field. `body` stays whole, so each call starts over.
Packet ReceivedFrame::payload() const {
  Packet packet{std::span<const std::uint8_t>(body)};
  (void)packet.ReadInt();
  return packet;
}

FrameTestClient::FrameTestClient(Kind kind, int port) : kind_(kind) {
  fd_ = ::socket(AF_INET, kind == Kind::Tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Runs while the socket still blocks, so a TCP connect finishes or fails here; with O_NONBLOCK
  // already set it could report EINPROGRESS and be thrown as a failure. For UDP it only fixes the
  // peer, which lets sendRaw use send without an address.
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error(std::string("connect failed: ") + std::strerror(errno));
  if (kind == Kind::Tcp) {
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  } else {
    const int bytes = 1 << 20;  // a server's burst of datagrams waits whole until the test reads it
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

FrameTestClient::FrameTestClient(int acceptedFd) : kind_(Kind::Tcp), fd_(acceptedFd) {
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

std::unique_ptr<FrameTestClient> FrameTestClient::adoptStream(int acceptedFd) {
  return std::unique_ptr<FrameTestClient>(new FrameTestClient(acceptedFd));
}

FrameTestClient::~FrameTestClient() { close(); }

// May be called again, as the destructor does: -1 marks the descriptor as gone, so a number since
// given to another socket is not closed, and poll() returns early.
void FrameTestClient::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void FrameTestClient::sendRaw(const std::vector<std::uint8_t>& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a broken connection into an error thrown below, where SIGPIPE
    // would end the test process.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    // A full send buffer is retried in a busy loop, so when the reader runs on this same thread
    // the bytes must fit in the socket buffers.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) throw std::runtime_error(std::string("send failed: ") + std::strerror(errno));
    sent += static_cast<std::size_t>(n);
  }
}

void FrameTestClient::send(Packet& packet, std::int32_t udpClientId) {
  if (kind_ == Kind::Udp) FrameLayout::finishClientDatagram(packet, udpClientId);
  else FrameLayout::finishStreamFrame(packet);
  const auto bytes = packet.ToArray();
  sendRaw(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void FrameTestClient::sendUdpHello(const std::string& userId) {
  Packet hello = FrameLayout::udpHello(userId);
  const auto bytes = hello.ToArray();
  sendRaw(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void FrameTestClient::poll() {
  if (fd_ < 0) return;
  std::vector<std::uint8_t> chunk(65536);
  for (;;) {
    const ssize_t n = ::recv(fd_, chunk.data(), chunk.size(), 0);
    // Zero bytes end a stream, but over UDP they are an empty datagram, which goes on to the body
    // check.
    if (n == 0 && kind_ == Kind::Tcp) {
      closed_ = true;
      return;
    }
    if (n < 0) {
      // EAGAIN only says that nothing is left to read; other errors, such as a reset, count as
      // closed. Frames collected before stay in the queue.
      if (errno != EAGAIN && errno != EWOULDBLOCK) closed_ = true;
      return;
    }
    const std::span<const std::uint8_t> bytes(chunk.data(), static_cast<std::size_t>(n));
    auto keep = [this](std::span<const std::uint8_t> body) {
      ReceivedFrame frame;
      frame.body.assign(body.begin(), body.end());
      Packet p(body);
      frame.kind = p.ReadInt();
      frames.push_back(std::move(frame));
    };
    if (kind_ == Kind::Udp) {
      if (auto body = FrameLayout::serverDatagramBody(bytes, 1024 * 1024)) keep(*body);
    } else {
      // TCP keeps no frame borders: one read may end inside a frame or hold several, so the
      // unfinished rest has to last until the next poll.
      buffer_.append(bytes, keep);
    }
  }
}

std::optional<ReceivedFrame> FrameTestClient::take(std::int32_t kind) {
  poll();
  for (auto it = frames.begin(); it != frames.end(); ++it) {
    if (it->kind != kind) continue;
    ReceivedFrame frame = std::move(*it);
    frames.erase(it);
    return frame;
  }
  return std::nullopt;
}

std::optional<std::string> FrameTestClient::takeLayerMessage(const std::string& needle) {
  poll();
  for (auto it = frames.begin(); it != frames.end(); ++it) {
    if (it->kind != 4) continue;
    std::string text = it->payload().ReadString();
    if (text.find(needle) == std::string::npos) continue;
    frames.erase(it);
    return text;
  }
  return std::nullopt;
}

// Counts only what earlier polls collected, so a caller who wants the newest frames polls first.
std::size_t FrameTestClient::count(std::int32_t kind) const {
  std::size_t n = 0;
  for (const auto& frame : frames) n += frame.kind == kind ? 1 : 0;
  return n;
}

void answerWelcome(FrameTestClient& client, const ReceivedFrame& welcome, const std::string& text) {
  Packet greeting = welcome.payload();
  (void)greeting.ReadString();
  Packet reply(1);
  reply.Write(greeting.ReadInt());
  reply.Write(text);
  client.send(reply);
}

Registration registerOverStream(FrameTestClient& client, const std::string& text, const FrameWait& awaitFrame) {
  Registration registration;
  const auto welcome = awaitFrame(1);
  if (!welcome) {
    registration.id = "no welcome";
    return registration;
  }
  answerWelcome(client, *welcome, text);
  const auto assign = awaitFrame(3);
  if (!assign) {
    // Tells a connection the server ended from one that merely stayed silent.
    registration.id = client.closedByPeer() ? "closed" : "no assign_ID";
    return registration;
  }
  Packet ids = assign->payload();
  registration.assigned = true;
  registration.slot = ids.ReadInt();
  registration.id = ids.ReadString();
  if (ids.UnreadLength() > 0) registration.udpKey = ids.ReadString();
  return registration;
}

}  // namespace Corvane::test
