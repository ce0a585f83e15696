// Fuzzes the receive path of the networking client: stream reassembly of bytes cut at
// input-chosen points, then the routing of every frame body through the client's packet
// handlers (packet reads, JSON envelope, listener dispatch), plus the datagram layouts.
// The receive buffer must never hold more than one frame of the maximum size, nor hand out
// a frame above the limit in force (a smaller one until a server's client registers).

#include "net/client/Client.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/shared/FrameLayout.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <span>

namespace {

constexpr std::size_t kMaxFrame = 4096;
constexpr std::size_t kMaxFrameBeforeRegistration = 256;

struct Setup {
  Setup() {
    Corvane::NetLog::subscribe([](Corvane::NetLog::Level, const std::string&) {});  // keep the output quiet
    Corvane::NetworkChecker::attachFrameLoop(loop);
    Corvane::NetworkChecker::Initialize("", "127.0.0.1", 30000);
    Corvane::Client::AddPermanentResponseListener("a", [](const std::string& json) {
      if (json.empty()) std::abort();
    });
  }
  tp::engine::VirtualClock clock;
  tp::engine::FrameLoop loop{clock};
};

void route(std::span<const std::uint8_t> body) {
  Corvane::Packet packet(body);
  try {
    const std::int32_t kind = packet.ReadInt();
    if (kind == 3) {
      (void)packet.ReadInt();
      (void)packet.ReadString();
    } else if (kind >= 1 && kind <= 6) {
      Corvane::NetworkChecker::HandleRecievedpacket(kind, "10.0.0.1:1", Corvane::ConnectionProtocols::TCP, packet);
    } else {
      (void)packet.ReadBytes(packet.UnreadLength());
      (void)packet.ReadLong(false);
    }
  } catch (const std::exception&) {
    // A frame that does not read is abandoned, as on a live connection.
  }
  packet.Dispose();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Setup setup;
  if (size < 2) return 0;
  std::uint32_t state = static_cast<std::uint32_t>(data[0]) << 8 | data[1] | 1u;
  const std::span<const std::uint8_t> stream(data + 2, size - 2);

  // As on a server, some streams start under the smaller limit of an unregistered
  // connection and get the full one at an input-chosen point (the registration).
  const bool registersLater = (state & 2u) != 0;
  const std::size_t registeredAt = registersLater ? (state >> 4) % (stream.size() + 1) : 0;
  Corvane::ReceiveBuffer buffer(registersLater ? kMaxFrameBeforeRegistration : kMaxFrame);
  for (std::size_t pos = 0; pos < stream.size();) {
    if (registersLater && pos >= registeredAt) buffer.setMaxFrameLength(kMaxFrame);
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::size_t n = std::min<std::size_t>(1 + state % 600, stream.size() - pos);
    const std::size_t limit = buffer.maxFrameLength();
    const auto result = buffer.append(stream.subspan(pos, n), [limit](std::span<const std::uint8_t> body) {
      if (body.size() > limit) std::abort();
      route(body);
    });
    if (buffer.bufferedBytes() > kMaxFrame + 4 || buffer.bufferCapacity() > 2 * (kMaxFrame + 4) + 600) std::abort();
    if (result == Corvane::ReceiveBuffer::Result::FrameTooLarge) break;  // the connection would end here
    pos += n;
  }

  if (auto body = Corvane::FrameLayout::serverDatagramBody(stream, kMaxFrame)) route(*body);
  if (auto datagram = Corvane::FrameLayout::clientDatagram(stream, kMaxFrame)) {
    if (datagram->clientId == 0) {
      Corvane::Packet hello(datagram->body);
      try {
        (void)hello.ReadString();
      } catch (const std::exception&) {}
    } else {
      route(datagram->body);
    }
  }
  return 0;
}
