// Cost of one frame with 10,000 updating behaviours, with and without 10,000 routines parked on
// game-time waits, as a ratio to a plain loop making 10,000 virtual calls, measured in the same
// run. Each figure is the median of several timed batches, the cases taking turns.
//
//   engine_frame_bench [--count N] [--frames F] [--batches B]

#include "engine/core/VirtualClock.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/World.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using tp::engine::Behaviour;
using tp::engine::Routine;
using tp::engine::VirtualClock;
using tp::engine::World;

// Baseline: two concrete types so the compiler cannot turn the calls into direct ones.
struct Ticker {
  virtual ~Ticker() = default;
  virtual void tick() = 0;
  long counter = 0;
};
struct TickerA final : Ticker {
  void tick() override { ++counter; }
};
struct TickerB final : Ticker {
  void tick() override { counter += 2; }
};

// The same calls on objects as large as the behaviours below, with the counter as far from the
// vtable pointer: shows how much of the frame cost is memory layout rather than engine work.
template <std::size_t Pad>
struct WideTickerA final : Ticker {
  char pad[Pad];
  long wide = 0;
  void tick() override { ++wide; }
};
template <std::size_t Pad>
struct WideTickerB final : Ticker {
  char pad[Pad];
  long wide = 0;
  void tick() override { wide += 2; }
};

class CounterA final : public Behaviour {
 public:
  long counter = 0;

 protected:
  void Update() override { ++counter; }
};
class CounterB final : public Behaviour {
 public:
  long counter = 0;

 protected:
  void Update() override { counter += 2; }
};

class Waiter final : public Behaviour {};

Routine waitLong() { co_await tp::engine::seconds(1.0e9); }

// Times each case for `framesPerBatch` frames, round-robin over the cases so that a change of
// machine load hits all of them alike; returns each case's median nanoseconds per frame.
std::vector<double> medianNanos(int batches, int framesPerBatch, const std::vector<std::function<void()>>& cases) {
  std::vector<std::vector<double>> samples(cases.size());
  for (int b = 0; b < batches; ++b) {
    for (std::size_t c = 0; c < cases.size(); ++c) {
      const auto start = std::chrono::steady_clock::now();
      for (int f = 0; f < framesPerBatch; ++f) cases[c]();
      const auto stop = std::chrono::steady_clock::now();
      samples[c].push_back(std::chrono::duration<double, std::nano>(stop - start).count() / framesPerBatch);
    }
  }
  std::vector<double> medians;
  for (auto& series : samples) {
    std::sort(series.begin(), series.end());
    medians.push_back(series[series.size() / 2]);
  }
  return medians;
}

struct Scene {
  VirtualClock clock;
  World world{clock};
  std::vector<CounterA*> as;
  std::vector<CounterB*> bs;

  Scene(int behaviours, int routines) {
    for (int i = 0; i < behaviours; ++i) {
      auto& object = world.createObject("B");
      if (i % 2 == 0) {
        as.push_back(&object.addComponent<CounterA>());
      } else {
        bs.push_back(&object.addComponent<CounterB>());
      }
    }
    if (routines > 0) {
      auto& owner = world.createObject("Waiters").addComponent<Waiter>();
      for (int i = 0; i < routines; ++i) owner.StartCoroutine(waitLong());
    }
    frame();  // Start and the first Update: behaviours without calls leave the lists
  }
  void frame() {
    clock.advance(1.0 / 60.0);
    world.loop().runFrame();
  }
  long total() const {
    long sum = 0;
    for (const auto* a : as) sum += a->counter;
    for (const auto* b : bs) sum += b->counter;
    return sum;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  int frames = 2000;
  int batches = 15;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--count") == 0) count = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--batches") == 0) batches = std::atoi(argv[i + 1]);
  }
  if (count <= 0 || frames <= 0 || batches <= 0) {
    std::fprintf(stderr, "usage: engine_frame_bench [--count N] [--frames F] [--batches B] (all > 0)\n");
    return 2;
  }

  std::vector<std::unique_ptr<Ticker>> tickers;
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      tickers.push_back(std::make_unique<TickerA>());
    } else {
      tickers.push_back(std::make_unique<TickerB>());
    }
  }

  constexpr std::size_t kPad = sizeof(CounterA) - sizeof(TickerA);
  std::vector<std::unique_ptr<Ticker>> wide;
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      wide.push_back(std::make_unique<WideTickerA<kPad>>());
    } else {
      wide.push_back(std::make_unique<WideTickerB<kPad>>());
    }
  }

  Scene updating(count, 0);
  Scene both(count, count);
  Scene waiting(0, count);
  const std::vector<double> nanos =
      medianNanos(batches, frames,
                  {[&] {
                     for (auto& ticker : tickers) ticker->tick();
                   },
                   [&] {
                     for (auto& ticker : wide) ticker->tick();
                   },
                   [&] { updating.frame(); }, [&] { both.frame(); }, [&] { waiting.frame(); }});
  const double plain = nanos[0];
  const double plainWide = nanos[1];
  const double frameUpdates = nanos[2];
  const double frameBoth = nanos[3];
  const double frameWaiting = nanos[4];

  long sink = updating.total() + both.total();
  for (const auto& ticker : tickers) sink += ticker->counter;
  for (const auto& ticker : wide) sink += dynamic_cast<WideTickerA<kPad>*>(ticker.get()) != nullptr ? 1 : 0;

  std::printf("behaviours %d, routines waiting on time %d, %d frames x %d batches (median)\n", count, count, frames,
              batches);
  std::printf("plain loop of %d virtual calls          %10.0f ns\n", count, plain);
  std::printf("same loop, objects of %zu bytes like a behaviour %4.0f ns  ratio %.2f\n", sizeof(CounterA), plainWide,
              plainWide / plain);
  std::printf("frame: %d updating behaviours          %10.0f ns  ratio %.2f\n", count, frameUpdates,
              frameUpdates / plain);
  std::printf("frame: behaviours + %d waiting routines %9.0f ns  ratio %.2f\n", count, frameBoth, frameBoth / plain);
  std::printf("frame: %d waiting routines alone       %10.0f ns  ratio %.3f\n", count, frameWaiting,
              frameWaiting / plain);
  std::printf("live routines %zu, parked timers %zu (checksum %ld)\n", both.world.loop().routines().liveCount(),
              both.world.loop().routines().timerCount(), sink);
  return 0;
}
