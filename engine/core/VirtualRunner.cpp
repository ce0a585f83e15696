/*
 * Steps the virtual clock one frame period at a time and runs the loop after each step.
 */
#include "engine/core/VirtualRunner.hpp"

#include <cmath>

namespace tp::engine {

double VirtualRunner::framePeriod() const {
  const int rate = loop_.time().targetFrameRate;
  return rate > 0 ? 1.0 / rate : 1.0 / 60.0;
}

void VirtualRunner::advance(double seconds) {
  // The negated test also turns away NaN.
  if (!(seconds > 0.0)) return;
  const double period = framePeriod();
  const double start = clock_.now();
  const double end = start + seconds;
  // Frame times are computed from the start, not summed, so long runs do not drift.
  const auto whole = static_cast<long long>(std::floor(seconds / period + 1e-9));
  // At 60 frames a second, advance(0.04) runs whole frames at 1/60 and 2/60, then the shorter one
  // below at 0.04.
  for (long long k = 1; k <= whole; ++k) {
    clock_.set(start + static_cast<double>(k) * period);
    loop_.runFrame();
  }
  // The tolerance keeps rounding error from adding a sliver of a frame.
  if (clock_.now() + 1e-12 < end) {
    clock_.set(end);
    loop_.runFrame();
  }
}

void VirtualRunner::frames(int count) {
  const double period = framePeriod();
  for (int i = 0; i < count; ++i) {
    clock_.advance(period);
    loop_.runFrame();
  }
}

}  // namespace tp::engine
