#pragma once

#include "engine/core/Clock.hpp"

namespace tp::engine {

// A clock that moves only when told to: tests and the virtual runner step it explicitly.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(double start = 0.0) : now_(start) {}

  [[nodiscard]] double now() const override { return now_; }
  // Moves the clock forward; negative steps are ignored (time never runs backwards).
  void advance(double seconds) {
    if (seconds > 0.0) now_ += seconds;
  }
  void set(double seconds) {
    if (seconds > now_) now_ = seconds;
  }

 private:
  double now_;
};

}  // namespace tp::engine
