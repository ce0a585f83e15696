/*
 * Converts the steady clock's time since its epoch to fractional seconds.
 */
#include "engine/core/SteadyClock.hpp"

#include <chrono>

namespace tp::engine {

double SteadyClock::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tp::engine
