/*
 * Plays the server side of a stream handshake over a loopback socket, one step per poll. The
 * constructor binds a port, and each serve() call first greets new connections, then answers those
 * whose registration has arrived. Both passes share links_, whose registered flag keeps a
 * connection from being answered twice.
 */
#include "tests/net/server/StandInServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace Corvane::test {

StandInServer::StandInServer(bool listening) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still 0 here, so the kernel picks the port and getsockname() reads it back.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("the stand-in server cannot take a port");
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  port_ = ntohs(address.sin_port);
  if (listening) listen();
}

void StandInServer::listen() {
  if (::listen(fd_, 8) != 0) throw std::runtime_error("the stand-in server cannot listen");
}

StandInServer::~StandInServer() {
  links_.clear();
  if (fd_ >= 0) ::close(fd_);
}

void StandInServer::serve() {
  // The listener is non-blocking, so accept() fails once no connection waits, which ends the loop.
  for (int accepted = ::accept(fd_, nullptr, nullptr); accepted >= 0; accepted = ::accept(fd_, nullptr, nullptr)) {
    Link link{FrameTestClient::adoptStream(accepted), nextSlot_++, false};
    Packet welcome(1);
    welcome.Write(std::string("Welcome to the stand-in"));
    welcome.Write(link.slot);
    link.stream->send(welcome);
    links_.push_back(std::move(link));
  }
  for (Link& link : links_) {
    if (link.registered) continue;
    auto reply = link.stream->take(1);
    // An unanswered link stays unregistered and is tried again on the next serve().
    if (!reply) continue;
    Packet payload = reply->payload();
    (void)payload.ReadInt();
    const std::string text = payload.ReadString();
    registrations_.push_back(text);
    Packet assign(3);
    assign.Write(link.slot);
    // "7_abc" yields "7"; without "_", find() returns npos and the whole text is the id.
    assign.Write(text.substr(0, text.find('_')));
    link.stream->send(assign);
    link.registered = true;
  }
}

std::optional<std::string> StandInServer::takeLayerMessage(const std::string& needle) {
  for (Link& link : links_) {
    if (auto text = link.stream->takeLayerMessage(needle)) return text;
  }
  return std::nullopt;
}

}  // namespace Corvane::test
