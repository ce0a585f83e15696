#pragma once

#include "engine/core/Clock.hpp"

namespace tp::engine {

// The machine's monotonic clock, used by programs that run on real time.
class SteadyClock final : public Clock {
 public:
  [[nodiscard]] double now() const override;
};

}  // namespace tp::engine
