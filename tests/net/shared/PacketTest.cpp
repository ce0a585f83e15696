/*
 * Pins the wire format of Packet and how its read cursor behaves. Most tests write values, compare
 * the raw bytes, then build a second Packet from those bytes and read the values back in the same
 * order. Others start from hand-made bytes to reach short frames, bad counts and odd values.
 * Fields carry no type marks, so reads have to follow the order of the writes.
 */
#include "net/shared/Packet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace Corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out, so the result stays valid after the packet is changed or emptied.
Bytes bytesOf(const Packet& packet) {
  auto span = packet.ToArray();
  return Bytes(span.begin(), span.end());
}

TEST(Packet, KindTwoWithAbcIsTheFifteenDocumentedBytes) {
  Packet packet(2);
  packet.Write("abc");
  packet.WriteLength();
  // The length 11 covers four bytes of kind, four of text count and three of text; Length() also
  // counts the four length bytes, which gives 15.
  EXPECT_EQ(bytesOf(packet), (Bytes{0x0B, 0, 0, 0, 0x02, 0, 0, 0, 0x03, 0, 0, 0, 0x61, 0x62, 0x63}));
  EXPECT_EQ(packet.Length(), 15);
}

// A finished frame leaves as its own buffer: the bytes ToArray showed, the length in front,
// and the packet empty and usable again.
TEST(Packet, TakeBytesHandsOverTheFinishedFrameAndLeavesThePacketEmpty) {
  Packet packet(2);
  packet.Write("abc");
  packet.WriteLength();
  // The copy has to be taken first, because TakeBytes empties the packet.
  const Bytes shown = bytesOf(packet);
  EXPECT_EQ(packet.TakeBytes(), shown);
  EXPECT_EQ(packet.Length(), 0);
  packet.Write(7);
  EXPECT_EQ(bytesOf(packet), (Bytes{7, 0, 0, 0}));
}

// Pairs a UTF-8 input with the exact bytes expected on the wire, count included.
struct TextCase {
  const char* utf8;
  Bytes wire;
};

class PacketText : public ::testing::TestWithParam<TextCase> {};

// The count is in UTF-16 code units, not UTF-8 bytes: the emoji is four bytes in UTF-8 but a
// surrogate pair in UTF-16, so it adds two to the count and is written as two question marks. Text
// outside ASCII therefore can't be recovered by the reader.
TEST_P(PacketText, IsWrittenAsCodeUnitCountAndOneAsciiBytePerUnit) {
  Packet packet;
  packet.Write(GetParam().utf8);
  EXPECT_EQ(bytesOf(packet), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(Texts, PacketText,
                         ::testing::Values(TextCase{"", {0, 0, 0, 0}},                   // the count alone
                                           TextCase{"\xE2\x82\xB9", {1, 0, 0, 0, '?'}},  // rupee sign: one unit
                                           TextCase{"a\xF0\x9F\x98\x80"
                                                    "b",
                                                    {4, 0, 0, 0, 'a', '?', '?', 'b'}},  // emoji: two units
                                           TextCase{"\xC3\xA9t\xC3\xA9", {3, 0, 0, 0, '?', 't', '?'}},
                                           TextCase{"\xFFx", {2, 0, 0, 0, '?', 'x'}}));  // a stray byte is one unit

TEST(Packet, EmptyTextReadsBackEmptyWithTheCursorAfterTheCount) {
  Packet packet;
  packet.Write("");
  packet.Write(std::int32_t{7});
  Packet reader(packet.ToArray());
  EXPECT_EQ(reader.ReadString(), "");
  // Only the four count bytes are consumed, so the int that follows is read from the right place.
  EXPECT_EQ(reader.ReadPos(), 4);
  EXPECT_EQ(reader.ReadInt(), 7);
}

TEST(Packet, EveryPrimitiveRoundTripsInOrderLittleEndian) {
  Packet packet;
  packet.Write(std::uint8_t{0xAB});
  packet.Write(std::int16_t{-2});
  packet.Write(std::int32_t{0x01020304});
  packet.Write(std::int64_t{-5});
  packet.Write(1.5f);
  packet.Write(true);
  packet.Write("hi");
  packet.Write(Bytes{9, 8});
  // Negative numbers are two's complement with the low byte first, so -2 as a short is FE FF, and
  // 1.5f is 0x3FC00000, sent as 00 00 C0 3F. The byte array at the end has no count in front,
  // unlike the string, so the reader must know to ask for two bytes.
  EXPECT_EQ(bytesOf(packet), (Bytes{0xAB, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0x00, 0x00, 0xC0, 0x3F, 0x01, 0x02, 0,    0,    0,    'h',  'i',  9,    8}));

  Packet reader(packet.ToArray());
  EXPECT_EQ(reader.ReadByte(false), 0xAB);  // peeking leaves the cursor
  EXPECT_EQ(reader.ReadByte(), 0xAB);
  EXPECT_EQ(reader.ReadShort(), -2);
  EXPECT_EQ(reader.ReadInt(), 0x01020304);
  EXPECT_EQ(reader.ReadLong(), -5);
  EXPECT_EQ(reader.ReadFloat(), 1.5f);
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_EQ(reader.ReadString(), "hi");
  EXPECT_EQ(reader.ReadBytes(2), (Bytes{9, 8}));
  EXPECT_EQ(reader.UnreadLength(), 0);
}

TEST(Packet, BoolIsTrueForAnyNonZeroByteAndHighBytesReadAsQuestionMarks) {
  // The first byte is the bool, the next four are the count 3, and the last three are the text,
  // two of them above 0x7F.
  Packet reader(Bytes{0x7F, 3, 0, 0, 0, 'a', 0x80, 0xFF});
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_EQ(reader.ReadString(), "a??");
}

struct ReadCase {
  const char* message;
  // Holds one read call, so that reads with different return types fit in one table.
  std::function<void(Packet&)> read;
};

TEST(Packet, ReadsPastTheEndFailWithTheTypeNamed) {
  const std::vector<ReadCase> cases = {
      {"Could not read value of type 'byte'!", [](Packet& p) { p.ReadByte(); }},
      {"Could not read value of type 'byte[]'!", [](Packet& p) { p.ReadBytes(4); }},
      {"Could not read value of type 'byte[]'!", [](Packet& p) { p.ReadBytes(-1); }},
      {"Could not read value of type 'short'!", [](Packet& p) { p.ReadShort(); }},
      {"Could not read value of type 'int'!", [](Packet& p) { p.ReadInt(); }},
      {"Could not read value of type 'long'!", [](Packet& p) { p.ReadLong(); }},
      {"Could not read value of type 'float'!", [](Packet& p) { p.ReadFloat(); }},
      {"Could not read value of type 'bool'!", [](Packet& p) { p.ReadBool(); }},
      {"Could not read value of type 'string'!", [](Packet& p) { p.ReadString(); }},
  };
  for (const auto& c : cases) {
    Packet packet(Bytes{1, 2, 3});
    // Three reads use up the three bytes, so each case starts with the cursor at the end. That
    // makes even the one-byte reads fail.
    packet.ReadByte();
    packet.ReadByte();
    packet.ReadByte();
    try {
      c.read(packet);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const PacketReadError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Packet, AStringCountThatRunsPastTheFrameIsTheStringError) {
  const std::vector<Bytes> frames = {
      {5, 0, 0, 0, 'a', 'b'},         // 5 announced, 2 present
      {0xFF, 0xFF, 0xFF, 0x7F, 'a'},  // a huge count
      {0xFE, 0xFF, 0xFF, 0xFF, 'a'},  // a negative count
      {1, 0},                         // not even a count
  };
  for (const Bytes& frame : frames) {
    Packet packet(frame);
    EXPECT_THROW(
        {
          try {
            packet.ReadString();
          } catch (const PacketReadError& e) {
            EXPECT_STREQ(e.what(), "Could not read value of type 'string'!");
            // Rethrown so that EXPECT_THROW still sees the exception after its text has been
            // checked.
            throw;
          }
        },
        PacketReadError);
    // A failed string read leaves the cursor where it was, even when the four count bytes
    // themselves could be read.
    EXPECT_EQ(packet.ReadPos(), 0);
  }
}

TEST(Packet, InsertsGoToTheFrontAndLengthCountsWhatFollows) {
  Packet packet(6);
  packet.InsertInt(9);
  packet.InsertString("\xE2\x82\xB9x");
  // Each insert goes before the earlier ones, so the text inserted last comes first. InsertString
  // writes no count, only one byte per code unit.
  EXPECT_EQ(bytesOf(packet), (Bytes{'?', 'x', 9, 0, 0, 0, 6, 0, 0, 0}));
  packet.WriteLength();
  EXPECT_EQ(packet.Length(), 14);
  // Two text bytes and two ints make 10; with the length itself the packet holds 14.
  EXPECT_EQ(Packet(packet.ToArray()).ReadInt(), 10);
}

TEST(Packet, ResetClearsOrUnreadsTheLastIntAndDisposeDropsTheBytes) {
  Packet packet(Bytes{1, 0, 0, 0, 2, 0, 0, 0});
  EXPECT_EQ(packet.ReadInt(), 1);
  // Reset(false) moves the cursor back by one int, so the same value is read again and 4 of the 8
  // bytes stay unread.
  packet.Reset(false);
  EXPECT_EQ(packet.ReadInt(), 1);
  EXPECT_EQ(packet.UnreadLength(), 4);
  packet.Reset(true);
  EXPECT_EQ(packet.Length(), 0);
  EXPECT_EQ(packet.ReadPos(), 0);
  packet.SetBytes(Bytes{3, 0, 0, 0});
  EXPECT_EQ(packet.ReadInt(), 3);
  packet.Dispose();
  // A second Dispose must do no harm.
  packet.Dispose();
  EXPECT_TRUE(packet.Disposed());
  EXPECT_EQ(packet.Length(), 0);
  EXPECT_THROW(packet.ReadByte(), PacketReadError);
}

TEST(Packet, FloatKeepsSpecialValues) {
  Packet packet;
  packet.Write(std::numeric_limits<float>::infinity());
  packet.Write(-0.0f);
  Packet reader(packet.ToArray());
  EXPECT_EQ(reader.ReadFloat(), std::numeric_limits<float>::infinity());
  // -0.0f compares equal to 0.0f, so only the sign bit shows that it survived.
  EXPECT_TRUE(std::signbit(reader.ReadFloat()));
}

}  // namespace
}  // namespace Corvane
