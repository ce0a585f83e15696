/*
 * Pins the byte layout of datagrams in both directions. Client datagrams are built from a Packet,
 * compared byte for byte, then parsed back into client id and body; server datagrams are fed in as
 * raw bytes to see which length fields are accepted. The length in front counts what follows it,
 * not itself.
 */
#include "net/shared/FrameLayout.hpp"

#include "net/shared/ClientPackets.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace Corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Begin and end come from two ToArray calls, so both must view the same storage for the range to
// be valid.
Bytes bytesOf(const Packet& packet) { return Bytes(packet.ToArray().begin(), packet.ToArray().end()); }

TEST(FrameLayout, ClientDatagramCarriesItsClientIdBeforeTheKind) {
  Packet packet(static_cast<std::int32_t>(ClientPackets::ping_receive));
  packet.Write(std::int32_t{7});
  FrameLayout::finishClientDatagram(packet, 7);
  // The length 12 is the client id, the kind and the int, four bytes each.
  EXPECT_EQ(bytesOf(packet), (Bytes{12, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0}));

  auto parsed = FrameLayout::clientDatagram(packet.ToArray(), 1024);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->clientId, 7);
  EXPECT_EQ(Bytes(parsed->body.begin(), parsed->body.end()), (Bytes{6, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(FrameLayout, HelloCarriesClientIdZeroAndTheUserIdWithNoKind) {
  const Packet hello = FrameLayout::udpHello("u42");
  // The length 11 is four bytes of client id, four of text count and three of text.
  EXPECT_EQ(bytesOf(hello), (Bytes{11, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 'u', '4', '2'}));
  auto parsed = FrameLayout::clientDatagram(hello.ToArray(), 1024);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->clientId, 0);
  EXPECT_EQ(Packet(parsed->body).ReadString(), "u42");
}

TEST(FrameLayout, ServerDatagramBodyRefusesMalformedDatagrams) {
  struct Case {
    Bytes datagram;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {{4, 0, 0, 0, 6, 0, 0, 0}, true},
      {{4, 0, 0, 0, 6, 0, 0, 0, 99}, true},  // trailing bytes beyond the frame are ignored
      {{5, 0, 0, 0, 6, 0, 0, 0}, false},     // longer than the datagram
      {{0xFF, 0xFF, 0xFF, 0xFF, 1}, false},  // negative
      {{1, 0, 0}, false},                    // no length
      {{0, 0, 0x20, 0, 1}, false},           // above the maximum (2 MiB)
  };
  for (const auto& c : cases) {
    auto body = FrameLayout::serverDatagramBody(c.datagram, 1024 * 1024);
    EXPECT_EQ(body.has_value(), c.accepted);
    if (body) {
      EXPECT_EQ(body->size(), 4u);
    }
  }
  // The length 2 matches the bytes present, but a client id needs four.
  EXPECT_FALSE(FrameLayout::clientDatagram(Bytes{2, 0, 0, 0, 1, 0}, 1024));  // no whole client id
}

}  // namespace
}  // namespace Corvane
