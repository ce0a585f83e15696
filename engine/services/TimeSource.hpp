#pragma once

#include <functional>

namespace tp::engine {

// Seconds on some monotonic clock, any origin. Services that time out ask it rather than the
// system clock, so tests run them on a virtual clock; programs pass the engine's real clock
// (`[&clock] { return clock.now(); }`).
using TimeSource = std::function<double()>;

}  // namespace tp::engine
