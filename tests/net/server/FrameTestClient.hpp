#pragma once
// A plain blocking-free test peer of the socket server: a loopback TCP stream or UDP
// socket that sends frames built with Packet and collects the frames it receives.

#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane::test {

struct ReceivedFrame {
  std::int32_t kind = 0;
  std::vector<std::uint8_t> body;  // kind and payload
  // A packet over the payload (after the kind).
  [[nodiscard]] Packet payload() const;
};

class FrameTestClient {
 public:
  enum class Kind { Tcp, Udp };
  FrameTestClient(Kind kind, int port);
  // Takes over a stream socket accepted elsewhere (the far end of a link to a stand-in server).
  static std::unique_ptr<FrameTestClient> adoptStream(int acceptedFd);
  ~FrameTestClient();
  FrameTestClient(const FrameTestClient&) = delete;
  FrameTestClient& operator=(const FrameTestClient&) = delete;

  // Stream frame (length added) or, over UDP, a client datagram with this client id.
  void send(Packet& packet, std::int32_t udpClientId = 0);
  void sendRaw(const std::vector<std::uint8_t>& bytes);
  void sendUdpHello(const std::string& userId);
  // Reads whatever arrived, without waiting.
  void poll();
  // Takes the first received frame of the kind (pings are skipped unless asked for).
  std::optional<ReceivedFrame> take(std::int32_t kind);
  // Takes the first layer message (kind 4) whose text contains `needle`.
  std::optional<std::string> takeLayerMessage(const std::string& needle);
  [[nodiscard]] std::size_t count(std::int32_t kind) const;
  [[nodiscard]] bool closedByPeer() const { return closed_; }
  void close();

  std::deque<ReceivedFrame> frames;

 private:
  explicit FrameTestClient(int acceptedFd);

  Kind kind_;
  int fd_ = -1;
  bool closed_ = false;
  ReceiveBuffer buffer_{1024 * 1024};
};

}  // namespace Corvane::test
