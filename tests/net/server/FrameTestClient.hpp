#pragma once
// A plain blocking-free test peer of the socket server: a loopback TCP stream or UDP
// socket that sends frames built with Packet and collects the frames it receives.

#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include <cstdint>
#include <deque>
#include <functional>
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

// Waits in the caller's way (pumping a server in this process, or polling a child process's
// socket) for one frame of a kind; nothing when none came.
using FrameWait = std::function<std::optional<ReceivedFrame>(std::int32_t kind)>;

// What the server handed back to a stream registration.
struct Registration {
  bool assigned = false;  // assign_ID came
  std::string id;         // its connection id, or "no welcome", "no assign_ID", "closed"
  std::int32_t slot = 0;
  std::string udpKey;  // empty when assign_ID carries none
};

// Answers the server's "welcome" with "welcomeReceived": its slot and `text` ("<id>",
// "<id>_<ticket>", "<id>_<link secret>").
void answerWelcome(FrameTestClient& client, const ReceivedFrame& welcome, const std::string& text);
// The client's half of the stream handshake: waits for "welcome", answers it with `text` and
// reads "assign_ID".
Registration registerOverStream(FrameTestClient& client, const std::string& text, const FrameWait& awaitFrame);

}  // namespace Corvane::test
