#pragma once

#include <cstdint>

namespace tp::engine {

// Names one started routine; stays safe to use after the routine ended (it then names nothing).
struct RoutineHandle {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t index = kNone;
  std::uint32_t generation = 0;

  [[nodiscard]] bool empty() const { return index == kNone; }
  friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

}  // namespace tp::engine
