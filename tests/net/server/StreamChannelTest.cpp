// The plain stream channel on real loopback sockets, driven by its readiness sets with the
// socket work on the test's own thread (no workers) and on several workers: frames split
// over reads and edges, many frames in one read, writes that wait for the kernel, the send
// queue's bound, a peer that leaves while a write waits, and edges that must not be lost.

#include "tests/net/server/FrameTestClient.hpp"

#include "net/server/detail/ChannelLimits.hpp"
#include "net/server/detail/ChannelOwner.hpp"
#include "net/server/detail/SendBatch.hpp"
#include "net/server/detail/ServerWorkers.hpp"
#include "net/server/detail/TcpAcceptor.hpp"
#include "net/shared/ThreadManager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

namespace Corvane::test {
namespace {

using Clock = std::chrono::steady_clock;

// A frame of `size` body bytes (length included), its bytes numbered from `seed`.
std::vector<std::uint8_t> frameBytes(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(4 + size);
  const auto length = static_cast<std::uint32_t>(size);
  std::memcpy(bytes.data(), &length, 4);
  for (std::size_t i = 0; i < size; ++i) bytes[4 + i] = static_cast<std::uint8_t>(seed + i);
  return bytes;
}

detail::SharedFrame sharedFrame(std::size_t size, std::uint8_t seed) {
  return std::make_shared<const std::vector<std::uint8_t>>(frameBytes(size, seed));
}

// What the channel hands its owner on the main thread (the test's thread).
class RecordingOwner final : public detail::ChannelOwner {
 public:
  void onFrame(std::uint64_t /*tag*/, std::vector<std::uint8_t>& body) override { bodies.push_back(std::move(body)); }
  void onChannelClosed(std::uint64_t /*tag*/, const std::string& reason) override { closes.push_back(reason); }

  std::vector<std::vector<std::uint8_t>> bodies;
  std::vector<std::string> closes;
};

class StreamChannelTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { listen(1024 * 1024); }

  void TearDown() override {
    acceptor_.reset();
    {
      std::lock_guard guard(acceptedLock_);
      accepted_.clear();
    }
    workers_.reset();
    ThreadManager::reset();
  }

  void listen(std::size_t maxSendQueueBytes, std::size_t readBufferSize = 8192) {
    acceptor_.reset();
    workers_.reset();
    workers_ = std::make_unique<detail::ServerWorkers>(GetParam());
    auto limits = std::make_shared<detail::ChannelLimits>();
    limits->maxFrameLength = 1024 * 1024;
    limits->maxFrameBeforeRegistration = 1024 * 1024;
    limits->maxSendQueueBytes = maxSendQueueBytes;
    limits->readBufferSize = readBufferSize;
    limits->writeOnWorkers = !workers_->onMainThread();
    acceptor_ = std::make_unique<detail::TcpAcceptor>(
        workers_->context(), "127.0.0.1", 0, limits,
        [this](std::shared_ptr<detail::FrameChannel> channel) {
          std::lock_guard guard(acceptedLock_);
          accepted_.push_back(std::move(channel));
        },
        [](const std::string& error) { ADD_FAILURE() << error; });
  }

  // Runs the socket work (or waits for the workers') and the main thread's queue until
  // `done` holds or `bound` passes.
  bool pumpUntil(const std::function<bool()>& done, Clock::duration bound = std::chrono::seconds(10)) {
    const auto deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
      ThreadManager::UpdateMain();
      if (done()) return true;
      if (workers_->onMainThread()) (void)workers_->runReady(Clock::now() + std::chrono::milliseconds(2));
      else (void)ThreadManager::WaitForWork(std::chrono::milliseconds(2));
    }
    return false;
  }

  // A connected peer and its started channel.
  struct Peer {
    std::unique_ptr<FrameTestClient> client;
    std::shared_ptr<detail::FrameChannel> channel;
    std::shared_ptr<RecordingOwner> owner = std::make_shared<RecordingOwner>();
  };

  // A connected peer; its channel reads from start() on.
  Peer connect(bool start = true) {
    Peer peer;
    peer.client = std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, acceptor_->port());
    EXPECT_TRUE(pumpUntil([&] {
      std::lock_guard guard(acceptedLock_);
      if (accepted_.empty()) return false;
      peer.channel = accepted_.front();
      accepted_.erase(accepted_.begin());
      return true;
    }));
    if (peer.channel && start) peer.channel->start(peer.owner, 1);
    return peer;
  }

  // Reads what the peer got until it holds `count` frames (or the pump's bound passes).
  bool receive(Peer& peer, std::size_t count) {
    return pumpUntil([&] {
      peer.client->poll();
      return peer.client->frames.size() >= count;
    });
  }

  std::unique_ptr<detail::ServerWorkers> workers_;
  std::unique_ptr<detail::TcpAcceptor> acceptor_;
  std::mutex acceptedLock_;  // the acceptor's callback runs on a worker
  std::vector<std::shared_ptr<detail::FrameChannel>> accepted_;
};

// A stream of frames of sizes around the reads' boundaries (the first read's 256 bytes, the
// receive buffer's 8 KiB), sent in pieces of one size, each piece read before the next
// leaves, so that every piece comes with an edge of its own.
struct Split {
  const char* name;
  std::size_t piece;
  std::vector<std::size_t> sizes;
};

TEST_P(StreamChannelTest, AFrameSplitAcrossReadsAndEdgesArrivesWholeAndInOrder) {
  const std::vector<std::size_t> boundaries{1, 251, 252, 253, 256, 300, 8188, 8192, 8193, 20000, 5};
  const std::vector<Split> splits{
      {"bytes one by one", 1, {1, 3, 252, 6}},    {"three bytes", 3, {1, 251, 252, 253, 300, 5}},
      {"the first read's size", 256, boundaries}, {"one past it", 257, boundaries},
      {"the buffer's size", 8192, boundaries},    {"one past it", 8193, boundaries},
  };
  for (const auto& split : splits) {
    SCOPED_TRACE(std::string(split.name) + ", pieces of " + std::to_string(split.piece));
    Peer peer = connect();
    ASSERT_TRUE(peer.channel);
    std::vector<std::uint8_t> stream;
    std::vector<std::vector<std::uint8_t>> expected;
    for (std::size_t i = 0; i < split.sizes.size(); ++i) {
      auto frame = frameBytes(split.sizes[i], static_cast<std::uint8_t>(i * 7));
      expected.emplace_back(frame.begin() + 4, frame.end());
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    for (std::size_t sent = 0; sent < stream.size();) {
      const std::size_t n = std::min(split.piece, stream.size() - sent);
      peer.client->sendRaw(std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(sent),
                                                     stream.begin() + static_cast<std::ptrdiff_t>(sent + n)));
      sent += n;
      ASSERT_TRUE(pumpUntil([&] { return peer.channel->bytesReceived() == sent; }));
    }
    EXPECT_TRUE(pumpUntil([&] { return peer.owner->bodies.size() == expected.size(); }));
    EXPECT_EQ(peer.owner->bodies, expected);
    EXPECT_TRUE(peer.owner->closes.empty());
    peer.channel->close();
  }
}

// Frames behind one another in one write arrive in order. What waited in the kernel before
// the first edge is more than one pass's budget of reads (16 reads of the 1 KiB set here):
// the rest is read in the next pass without a new edge. Then thousands of frames in one
// write: a few reads carry them all, the first into the channel's 256 bytes.
TEST_P(StreamChannelTest, ManyFramesInOneWriteArriveInOrder) {
  listen(1024 * 1024, /*readBufferSize=*/1024);
  Peer peer = connect(/*start=*/false);
  ASSERT_TRUE(peer.channel);
  const auto frameSize = [](std::size_t i) -> std::size_t { return i % 2 == 0 ? 12 : 300; };
  const auto burst = [&](std::size_t from, std::size_t to) {
    std::vector<std::uint8_t> stream;
    for (std::size_t i = from; i < to; ++i) {
      const auto frame = frameBytes(frameSize(i), static_cast<std::uint8_t>(i));
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
  };
  const std::size_t waiting = 250;
  const auto first = burst(0, waiting);
  ASSERT_GT(first.size(), 2u * 16 * 1024);
  peer.client->sendRaw(first);
  peer.channel->start(peer.owner, 1);
  ASSERT_TRUE(pumpUntil([&] { return peer.owner->bodies.size() == waiting; }));
  const std::size_t frames = 12000;
  peer.client->sendRaw(burst(waiting, frames));
  ASSERT_TRUE(pumpUntil([&] { return peer.owner->bodies.size() == frames; }));
  bool inOrder = true;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto& body = peer.owner->bodies[i];
    inOrder = inOrder && body.size() == frameSize(i) && body[0] == static_cast<std::uint8_t>(i);
  }
  EXPECT_TRUE(inOrder);
}

// A peer that stops reading fills the kernel's buffers; what the server sends meanwhile,
// directly and through send batches, waits in the channel and leaves, whole and in order,
// as the peer reads again.
TEST_P(StreamChannelTest, WritesTheKernelDoesNotTakeWaitForWriteReadiness) {
  listen(64 * 1024 * 1024);
  Peer peer = connect();
  ASSERT_TRUE(peer.channel);
  const std::size_t frames = 400;  // 26 MB: above what loopback buffers hold
  for (std::size_t i = 0; i < frames; ++i) {
    auto frame = sharedFrame(64 * 1024, static_cast<std::uint8_t>(i));
    if (i % 3 == 0) {
      peer.channel->send(std::move(frame));
    } else {
      detail::SendBatch::Scope batch;
      peer.channel->send(std::move(frame));
    }
  }
  ASSERT_TRUE(receive(peer, frames));
  bool inOrder = true;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto& body = peer.client->frames[i].body;
    inOrder = inOrder && body.size() == 64u * 1024 && body[0] == static_cast<std::uint8_t>(i) &&
              body.back() == static_cast<std::uint8_t>(i + 64 * 1024 - 1);
  }
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(peer.channel->isOpen());
  EXPECT_TRUE(peer.owner->closes.empty());
}

TEST_P(StreamChannelTest, AQueuePastItsBoundClosesTheChannelOnce) {
  listen(1024 * 1024);
  Peer peer = connect();
  ASSERT_TRUE(peer.channel);
  const auto frame = sharedFrame(64 * 1024, 0);
  for (int i = 0; i < 400; ++i) peer.channel->send(frame);
  ASSERT_TRUE(pumpUntil([&] { return !peer.owner->closes.empty(); }));
  EXPECT_EQ(peer.owner->closes, std::vector<std::string>{"send queue above 1048576 bytes"});
  EXPECT_FALSE(peer.channel->isOpen());
  EXPECT_TRUE(pumpUntil([&] {
    peer.client->poll();
    return peer.client->closedByPeer();
  }));
}

// A length of 0 or below cannot start a frame: the channel ends with a line naming it, after
// the frames before it, instead of reading on from the middle of whatever follows.
TEST_P(StreamChannelTest, ALengthThatCannotStartAFrameEndsTheChannelAfterTheFramesBeforeIt) {
  for (const std::int32_t length : {0, -1, -70000}) {
    SCOPED_TRACE(length);
    Peer peer = connect();
    ASSERT_TRUE(peer.channel);
    const auto before = frameBytes(8, 1);
    std::vector<std::uint8_t> bytes = before;
    std::vector<std::uint8_t> bad(4);
    std::memcpy(bad.data(), &length, 4);
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    const auto after = frameBytes(8, 2);
    bytes.insert(bytes.end(), after.begin(), after.end());
    peer.client->sendRaw(bytes);
    ASSERT_TRUE(pumpUntil([&] { return !peer.owner->closes.empty(); }));
    EXPECT_EQ(peer.owner->closes,
              std::vector<std::string>{"frame length " + std::to_string(length) + " cannot start a frame"});
    ASSERT_EQ(peer.owner->bodies.size(), 1u);
    EXPECT_EQ(peer.owner->bodies[0], std::vector<std::uint8_t>(before.begin() + 4, before.end()));
    // With workers the report may reach the test before the worker has shut the channel.
    EXPECT_TRUE(pumpUntil([&] { return !peer.channel->isOpen(); }));
  }
}

// The peer goes away while the channel waits for write readiness: the owner hears the end
// once, and later sends are dropped.
TEST_P(StreamChannelTest, APeerThatClosesWhileAWriteWaitsEndsTheChannelOnce) {
  listen(64 * 1024 * 1024);
  Peer peer = connect();
  ASSERT_TRUE(peer.channel);
  const auto frame = sharedFrame(64 * 1024, 0);
  for (int i = 0; i < 400; ++i) peer.channel->send(frame);
  peer.client->close();
  ASSERT_TRUE(pumpUntil([&] { return !peer.owner->closes.empty(); }));
  for (int i = 0; i < 10; ++i) peer.channel->send(frame);
  // A second report would come from the strand's queue, which a short pump runs.
  (void)pumpUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(peer.owner->closes.size(), 1u);
  EXPECT_FALSE(peer.channel->isOpen());
}

// Many peers send small frames, each in one to three pieces, as fast as they can, while the
// server echoes every frame back from the main thread: bytes that arrive between a short
// read and the next wait must raise an edge that is read, or the test stops short of its
// count (a hang, caught by the bound).
TEST_P(StreamChannelTest, NoEdgeIsLostWhilePeersSendAndReadAtFullSpeed) {
  listen(64 * 1024 * 1024);
  constexpr std::size_t kPeers = 12;
  constexpr std::size_t kFrames = 1500;
  std::vector<Peer> peers;
  for (std::size_t i = 0; i < kPeers; ++i) peers.push_back(connect());
  for (const auto& peer : peers) ASSERT_TRUE(peer.channel);

  std::atomic<std::size_t> echoed{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> senders;
  for (std::size_t p = 0; p < kPeers; ++p) {
    senders.emplace_back([&, p] {
      std::mt19937 random(static_cast<std::uint32_t>(p));
      FrameTestClient& client = *peers[p].client;
      for (std::size_t i = 0; i < kFrames; ++i) {
        const auto frame = frameBytes(8 + random() % 120, static_cast<std::uint8_t>(i));
        const std::size_t cut = random() % frame.size();
        client.sendRaw(std::vector<std::uint8_t>(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(cut)));
        client.sendRaw(std::vector<std::uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(cut), frame.end()));
        client.poll();
      }
      while (!stop && client.frames.size() < kFrames) client.poll();
      echoed += client.frames.size();
    });
  }
  std::vector<std::size_t> seen(kPeers, 0);
  const bool all = pumpUntil(
      [&] {
        for (std::size_t p = 0; p < kPeers; ++p) {
          auto& bodies = peers[p].owner->bodies;
          for (; seen[p] < bodies.size(); ++seen[p]) {
            auto frame = std::make_shared<std::vector<std::uint8_t>>(4 + bodies[seen[p]].size());
            const auto length = static_cast<std::uint32_t>(bodies[seen[p]].size());
            std::memcpy(frame->data(), &length, 4);
            std::memcpy(frame->data() + 4, bodies[seen[p]].data(), bodies[seen[p]].size());
            detail::SendBatch::Scope batch;
            peers[p].channel->send(std::move(frame));
          }
        }
        return std::all_of(seen.begin(), seen.end(), [](std::size_t n) { return n == kFrames; });
      },
      std::chrono::seconds(30));
  const bool echoedAll = all && pumpUntil([&] { return echoed.load() == kPeers * kFrames; }, std::chrono::seconds(30));
  stop = true;
  for (auto& sender : senders) sender.join();
  EXPECT_TRUE(all) << "frames read: " << std::accumulate(seen.begin(), seen.end(), std::size_t{0});
  EXPECT_TRUE(echoedAll) << "frames echoed: " << echoed.load();
  for (std::size_t p = 0; p < kPeers; ++p) {
    bool inOrder = true;
    for (std::size_t i = 0; i < peers[p].client->frames.size(); ++i)
      inOrder = inOrder && peers[p].client->frames[i].body[0] == static_cast<std::uint8_t>(i);
    EXPECT_TRUE(inOrder) << "peer " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Workers, StreamChannelTest, ::testing::Values(0, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 0 ? std::string("OnTheMainThread")
                                                  : std::to_string(info.param) + "Workers";
                         });

}  // namespace
}  // namespace Corvane::test
