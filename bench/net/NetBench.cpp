// Receive and send path figures of the networking layer, each as a ratio to memcpy of the
// same bytes in the same run:
//   1. building and parsing one frame carrying a 200-byte JSON text;
//   2. reassembling a 64 MiB stream cut into random chunks (frames handed out as spans),
//      straight from the stream (the chunk fetched ahead, as its lengths chain) and as a
//      server reads: each chunk read into the buffer's room, then cut into frames there;
//   3. the whole receive path of that stream (reassembly, one body copy per frame, the
//      main-thread queue and its drain), with the heap allocations it makes per frame.

#include "net/shared/FrameReceiver.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ReceiveBuffer.hpp"
#include "net/shared/ThreadManager.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

template <class F>
double bestSeconds(int rounds, F&& run) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto start = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

volatile std::size_t sink = 0;  // keeps results alive

void frameBuildAndParse() {
  std::string json = R"({"type":"draw_card","ConnectionId":"u7","roomId":"R1","cards":[)";
  while (json.size() < 198) json += R"("AH",)";
  json.resize(198);
  json += "]}";
  constexpr int kFrames = 500000;

  Bytes frameBytes;
  const double framed = bestSeconds(5, [&] {
    for (int i = 0; i < kFrames; ++i) {
      Corvane::Packet out(2);
      out.Write(json);
      out.WriteLength();
      Corvane::Packet in(out.ToArray());
      in.ReadInt();
      in.ReadInt();
      sink = sink + in.ReadString().size();
      if (i == 0) frameBytes.assign(out.ToArray().begin(), out.ToArray().end());
    }
  });
  Bytes target(frameBytes.size());
  const double copied = bestSeconds(5, [&] {
    for (int i = 0; i < kFrames; ++i) {
      std::memcpy(target.data(), frameBytes.data(), frameBytes.size());
      sink = sink + target[static_cast<std::size_t>(i) % target.size()];
    }
  });
  std::printf(
      "frame with a %zu-byte JSON text (%zu bytes on the wire): build+parse %.1f ns, memcpy %.1f ns, ratio %.1fx\n",
      json.size(), frameBytes.size(), framed / kFrames * 1e9, copied / kFrames * 1e9, framed / copied);
}

struct CountingReceiver : Corvane::FrameReceiver {
  std::size_t frames = 0;
  std::size_t bytes = 0;
  void onFrame(std::uint64_t, std::vector<std::uint8_t>& body) override {
    ++frames;
    bytes += body.size();
  }
};

void reassembly() {
  constexpr std::size_t kStream = 64u << 20;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> bodySize(8, 1024);
  Bytes stream;
  stream.reserve(kStream + 2048);
  std::size_t frames = 0;
  while (stream.size() < kStream) {
    const auto n = static_cast<std::uint32_t>(bodySize(random));
    const std::uint8_t length[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0, 0};
    stream.insert(stream.end(), length, length + 4);
    stream.insert(stream.end(), n, static_cast<std::uint8_t>(frames));
    ++frames;
  }
  std::vector<std::size_t> cuts;  // chunk sizes as a socket would deliver them (up to one 8 KiB read)
  std::uniform_int_distribution<std::size_t> chunk(1, 8192);
  for (std::size_t pos = 0; pos < stream.size();) {
    const std::size_t n = std::min(chunk(random), stream.size() - pos);
    cuts.push_back(n);
    pos += n;
  }

  Bytes target(8192);
  const double copied = bestSeconds(5, [&] {
    std::size_t pos = 0;
    for (std::size_t n : cuts) {
      std::memcpy(target.data(), stream.data() + pos, n);
      sink = sink + target[0];
      pos += n;
    }
  });
  std::size_t seen = 0;
  const double reassembled = bestSeconds(5, [&] {
    Corvane::ReceiveBuffer buffer(1 << 20);
    std::size_t pos = 0;
    seen = 0;
    for (std::size_t n : cuts) {
      buffer.append(std::span<const std::uint8_t>(stream.data() + pos, n),
                    [&](std::span<const std::uint8_t> body) { seen += body.size(); });
      pos += n;
    }
  });
  std::printf("reassembly of %zu MiB in %zu chunks (%zu frames): %.2f ms, memcpy %.2f ms, ratio %.2fx\n",
              stream.size() >> 20, cuts.size(), frames, reassembled * 1e3, copied * 1e3, reassembled / copied);

  // As a server reads: each chunk lands in the receive buffer's own room (the copy any read
  // makes, the memcpy above) and is cut into frames there; an unfinished frame stays put.
  const double readAndReassembled = bestSeconds(5, [&] {
    Corvane::ReceiveBuffer buffer(1 << 20);
    std::size_t pos = 0;
    seen = 0;
    for (std::size_t n : cuts) {
      std::memcpy(buffer.prepare(n).data(), stream.data() + pos, n);
      buffer.commit(n, [&](std::span<const std::uint8_t> body) { seen += body.size(); });
      pos += n;
    }
  });
  std::printf("read buffer + reassembly of the same chunks: %.2f ms, ratio %.2fx to the memcpy alone\n",
              readAndReassembled * 1e3, readAndReassembled / copied);

  // The whole receive path, queue drain included, counting heap allocations.
  auto receiver = std::make_shared<CountingReceiver>();
  std::size_t allocated = 0;
  const double received = bestSeconds(3, [&] {
    Corvane::ReceiveBuffer buffer(1 << 20);
    receiver->frames = 0;
    std::size_t pos = 0;
    const std::size_t before = allocations.load();
    for (std::size_t n : cuts) {
      buffer.append(std::span<const std::uint8_t>(stream.data() + pos, n), [&](std::span<const std::uint8_t> body) {
        Corvane::ThreadManager::ExecuteFrameOnMainThread(receiver, 1, Bytes(body.begin(), body.end()));
      });
      pos += n;
      Corvane::ThreadManager::UpdateMain();  // one drain per read, as a busy main thread would
    }
    allocated = allocations.load() - before;
  });
  const double perFrameBeyondBody =
      (static_cast<double>(allocated) - static_cast<double>(receiver->frames)) / static_cast<double>(receiver->frames);
  std::printf(
      "receive path (reassemble, copy body, queue, drain): %.2f ms, ratio %.2fx to memcpy; "
      "%zu allocations for %zu frames = %.4f per frame beyond the body\n",
      received * 1e3, received / copied, allocated, receiver->frames, perFrameBeyondBody);
  if (seen == 0) std::puts("nothing reassembled");
}

}  // namespace

int main() {
  frameBuildAndParse();
  reassembly();
  return 0;
}
