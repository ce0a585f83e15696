/*
 * Reads the system clock in whole milliseconds; the value can jump when system time is set.
 */
#include "backend/core/WallClock.hpp"

#include <chrono>

namespace tp::backend {

std::int64_t SystemWallClock::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tp::backend
