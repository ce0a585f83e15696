// Cost of one frame with 10,000 updating behaviours, with and without 10,000 routines parked on
// game-time waits, as a ratio to a plain loop making 10,000 virtual calls, measured in the same
// run. Each figure is the median of several timed batches.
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

double medianNanos(int batches, int framesPerBatch, const std::function<void()>& frame) {
    std::vector<double> samples;
    for (int b = 0; b < batches; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < framesPerBatch; ++f) frame();
        const auto stop = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::nano>(stop - start).count() / framesPerBatch);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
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
    const double plain = medianNanos(batches, frames, [&] {
        for (auto& ticker : tickers) ticker->tick();
    });

    Scene updating(count, 0);
    const double frameUpdates = medianNanos(batches, frames, [&] { updating.frame(); });
    Scene both(count, count);
    const double frameBoth = medianNanos(batches, frames, [&] { both.frame(); });
    Scene waiting(0, count);
    const double frameWaiting = medianNanos(batches, frames, [&] { waiting.frame(); });

    long sink = updating.total() + both.total();
    for (const auto& ticker : tickers) sink += ticker->counter;

    std::printf("behaviours %d, routines waiting on time %d, %d frames x %d batches (median)\n", count, count, frames,
                batches);
    std::printf("plain loop of %d virtual calls          %10.0f ns\n", count, plain);
    std::printf("frame: %d updating behaviours          %10.0f ns  ratio %.2f\n", count, frameUpdates,
                frameUpdates / plain);
    std::printf("frame: behaviours + %d waiting routines %9.0f ns  ratio %.2f\n", count, frameBoth, frameBoth / plain);
    std::printf("frame: %d waiting routines alone       %10.0f ns  ratio %.3f\n", count, frameWaiting,
                frameWaiting / plain);
    std::printf("live routines %zu, parked timers %zu (checksum %ld)\n", both.world.loop().routines().liveCount(),
                both.world.loop().routines().timerCount(), sink);
    return 0;
}
