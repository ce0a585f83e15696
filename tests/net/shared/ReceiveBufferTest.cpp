/*
 * Feeds a length-prefixed byte stream to ReceiveBuffer in many different cuts and checks which
 * frame bodies come out, in what order and how many bytes stay behind. Small helpers build
 * lengths, frames and partial frames, and takeChunk sends a chunk through either of the two input
 * paths. Bytes of an unfinished frame must survive until the rest arrives, while a zero, negative
 * or too large length empties the buffer. Further tests bound the memory held along the way.
 */
#include "net/shared/ReceiveBuffer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Result = ReceiveBuffer::Result;

// Gives the four length bytes, low byte first, so 256 becomes 0, 1, 0, 0. The cast to unsigned
// lets negative lengths be split too: -1 becomes four 0xFF bytes.
Bytes lengthOf(std::int32_t n) {
  const auto u = static_cast<std::uint32_t>(n);
  return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
          static_cast<std::uint8_t>(u >> 24)};
}

// The length counts the body only, so the 10-byte A becomes a 14-byte frame.
Bytes frame(const Bytes& body) {
  Bytes out = lengthOf(static_cast<std::int32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The range is half open: from is included and to is not, so adjoining slices share no byte.
Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// The three bodies differ in size (10, 5 and 4 bytes) and content, so a lost, swapped or wrongly
// cut frame shows up in the comparison.
const Bytes A = {2, 0, 0, 0, 'a', 'a', 'a', 'a', 'a', 'a'};
const Bytes B = {4, 0, 0, 0, 'b'};
const Bytes C = {6, 0, 0, 0};

struct Chunking {
  std::string name;
  std::vector<Bytes> chunks;
  std::vector<Result> results;  // one per chunk
  std::vector<Bytes> frames;    // every frame body handed out, in order
  // Bytes of an unfinished frame still held after the last chunk, its length bytes included.
  std::size_t bufferedAfter;
};

class ReceiveBufferChunking : public ::testing::TestWithParam<Chunking> {};

// The same bytes give the same frames whether a chunk is handed in (append) or read
// straight into the buffer's room (prepare, commit).
Result takeChunk(ReceiveBuffer& buffer, const Bytes& chunk, bool readIntoBuffer, std::vector<Bytes>& got) {
  // Copies each body, so what was collected doesn't depend on the buffer's memory, which later
  // chunks reuse.
  auto collect = [&](std::span<const std::uint8_t> body) { got.emplace_back(body.begin(), body.end()); };
  if (!readIntoBuffer) return buffer.append(chunk, collect);
  // prepare may hand out more room than was asked for, so commit has to be told how many bytes
  // were really written.
  const std::span<std::uint8_t> room = buffer.prepare(chunk.size());
  EXPECT_GE(room.size(), chunk.size());
  std::copy(chunk.begin(), chunk.end(), room.begin());
  return buffer.commit(chunk.size(), collect);
}

TEST_P(ReceiveBufferChunking, HandsOutExactlyTheCompleteFramesInOrder) {
  const Chunking& c = GetParam();
  for (const bool readIntoBuffer : {false, true}) {
    SCOPED_TRACE(readIntoBuffer ? "read into the buffer" : "chunk appended");
    ReceiveBuffer buffer(1024);
    std::vector<Bytes> got;
    std::vector<Result> results;
    for (const Bytes& chunk : c.chunks) results.push_back(takeChunk(buffer, chunk, readIntoBuffer, got));
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(got, c.frames);
    EXPECT_EQ(buffer.bufferedBytes(), c.bufferedAfter);
  }
}

// These must stay below A, B and C: constants in one source file are initialised from top to
// bottom, and a frame built earlier would read a vector that doesn't exist yet.
const Bytes fa = frame(A);
const Bytes fb = frame(B);
const Bytes fc = frame(C);

// In the zero length case the first chunk holds A, a zero length and B. A is handed out, the zero
// length throws away B with the rest of the chunk, and C in the next chunk is read from a fresh
// start. In the last case 7 bytes stay buffered: four of length and three of the body's ten.
INSTANTIATE_TEST_SUITE_P(
    Table, ReceiveBufferChunking,
    ::testing::Values(
        Chunking{"TwoFramesInOneRead", {join({fa, fb})}, {Result::Ok}, {A, B}, 0},
        Chunking{"OneFrameOverThreeReads",
                 {slice(fa, 0, 3), slice(fa, 3, 8), slice(fa, 8, fa.size())},
                 {Result::Ok, Result::Ok, Result::Ok},
                 {A},
                 0},
        Chunking{"LengthSplitTwoPlusTwo", {slice(fa, 0, 2), slice(fa, 2, fa.size())}, {Result::Ok, Result::Ok}, {A}, 0},
        Chunking{"FrameThenStartOfTheNextLength",
                 {join({fa, slice(fb, 0, 3)}), slice(fb, 3, fb.size())},
                 {Result::Ok, Result::Ok},
                 {A, B},
                 0},
        Chunking{"ZeroLengthDropsTheRestOfTheRead",
                 {join({fa, lengthOf(0), fb}), fc},
                 {Result::Cleared, Result::Ok},
                 {A, C},
                 0},
        Chunking{"NegativeLengthDropsWhatWasBuffered",
                 {Bytes{0xFF, 0xFF}, join({Bytes{0xFF, 0xFF}, fb}), fc},
                 {Result::Ok, Result::Cleared, Result::Ok},
                 {C},
                 0},
        Chunking{"ZeroLengthAfterAPartialHeaderClearsToo",
                 {Bytes{0, 0}, Bytes{0, 0}, fc},
                 {Result::Ok, Result::Cleared, Result::Ok},
                 {C},
                 0},
        // A length of 1 whose byte has not arrived yet waits for it like any other length,
        // so the stream stays in step.
        Chunking{"LengthOneWaitsForItsByte",
                 {lengthOf(1), join({Bytes{0x42}, fb})},
                 {Result::Ok, Result::Ok},
                 {Bytes{0x42}, B},
                 0},
        Chunking{"PartialFrameIsKept", {slice(fa, 0, 7)}, {Result::Ok}, {}, 7}),
    [](const ::testing::TestParamInfo<Chunking>& info) { return info.param.name; });

TEST(ReceiveBuffer, RefusesALengthAboveTheMaximumWithoutSizingAnythingFromIt) {
  ReceiveBuffer buffer(16);
  int frames = 0;
  auto count = [&](std::span<const std::uint8_t>) { ++frames; };
  // A body of exactly 16 bytes is still accepted, so the limit is inclusive, and the frame before
  // the refused one is delivered. The refused length 17 is kept for the caller, while its bytes
  // are dropped.
  EXPECT_EQ(buffer.append(join({frame(Bytes(16, 1)), lengthOf(17), Bytes(17, 2)}), count), Result::FrameTooLarge);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(buffer.refusedLength(), 17);
  EXPECT_EQ(buffer.bufferedBytes(), 0u);

  // The same when the length arrives split over two reads.
  EXPECT_EQ(buffer.append(Bytes{0, 1}, count), Result::Ok);
  // The length bytes are now 0, 1, 0, 0, which is 256. It is judged as soon as the fourth byte
  // arrives, and the state left by the earlier refusal doesn't get in the way.
  EXPECT_EQ(buffer.append(Bytes{0, 0, 9}, count), Result::FrameTooLarge);
  EXPECT_EQ(buffer.refusedLength(), 256);
}

TEST(ReceiveBuffer, AnAnnouncedLargeFrameDoesNotReserveItsLength) {
  ReceiveBuffer buffer(1024 * 1024);
  // Only 14 bytes have come in, four of length and ten of body, so the capacity must follow those
  // and not the announced million.
  EXPECT_EQ(buffer.append(join({lengthOf(1000000), Bytes(10, 0)}), [](std::span<const std::uint8_t>) {}), Result::Ok);
  EXPECT_EQ(buffer.bufferedBytes(), 14u);
  EXPECT_LT(buffer.bufferCapacity(), 4096u);
}

TEST(ReceiveBuffer, LongRandomStreamCutAtRandomPointsGivesEveryFrameBackInOrder) {
  // The fixed seed makes a failing run repeatable with the same standard library.
  std::mt19937 random(20261223);
  std::uniform_int_distribution<int> bodySize(1, 3000);
  std::uniform_int_distribution<int> byteValue(0, 255);
  std::vector<Bytes> sent;
  Bytes stream;
  for (int i = 0; i < 3000; ++i) {
    Bytes body(static_cast<std::size_t>(bodySize(random)));
    for (auto& b : body) b = static_cast<std::uint8_t>(byteValue(random));
    // The frame has to be built before body is moved into sent, which leaves body without its
    // bytes.
    const Bytes f = frame(body);
    stream.insert(stream.end(), f.begin(), f.end());
    sent.push_back(std::move(body));
  }

  // Above the largest body of 3000 bytes, so no frame in the stream is refused.
  const std::size_t maxFrame = 4096;
  std::uniform_int_distribution<std::size_t> chunkSize(1, 9000);
  // The generator isn't seeded again, so the second pass cuts the same stream at other points.
  for (const bool readIntoBuffer : {false, true}) {
    SCOPED_TRACE(readIntoBuffer ? "read into the buffer" : "chunk appended");
    ReceiveBuffer buffer(maxFrame);
    std::vector<Bytes> got;
    for (std::size_t pos = 0; pos < stream.size();) {
      // The last chunk is cut down to what is left of the stream.
      const std::size_t n = std::min(chunkSize(random), stream.size() - pos);
      ASSERT_EQ(takeChunk(buffer, slice(stream, pos, pos + n), readIntoBuffer, got), Result::Ok);
      ASSERT_LE(buffer.bufferedBytes(), maxFrame + 4);
      // At most one unfinished frame plus the room of one read.
      ASSERT_LE(buffer.bufferCapacity(), maxFrame + 4 + 9000);
      pos += n;
    }
    EXPECT_EQ(buffer.bufferedBytes(), 0u);
    ASSERT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent);
  }
}

TEST(ReceiveBuffer, LetsGoOfItsMemoryOnlyWhenNoFrameIsUnfinished) {
  ReceiveBuffer buffer(1024);
  auto ignore = [](std::span<const std::uint8_t>) {};
  const std::span<std::uint8_t> room = buffer.prepare(8);
  // Eight bytes are the whole length and the first four of A's ten body bytes, so the frame is
  // unfinished when release is called.
  std::copy(fa.begin(), fa.begin() + 8, room.begin());
  ASSERT_EQ(buffer.commit(8, ignore), Result::Ok);
  buffer.release();  // the frame's first 8 bytes must survive
  EXPECT_EQ(buffer.bufferedBytes(), 8u);
  EXPECT_GT(buffer.bufferCapacity(), 0u);

  std::vector<Bytes> got;
  ASSERT_EQ(buffer.append(join({slice(fa, 8, fa.size()), fb}),
                          [&](std::span<const std::uint8_t> body) { got.emplace_back(body.begin(), body.end()); }),
            Result::Ok);
  // A comes out whole only if release kept its first eight bytes.
  EXPECT_EQ(got, (std::vector<Bytes>{A, B}));
  buffer.release();
  // With no partial frame left, release gives back all of the memory.
  EXPECT_EQ(buffer.bufferCapacity(), 0u);
}

}  // namespace
}  // namespace Corvane
