#pragma once
// Frames or updates dropped in a row for one reason (a connection down, a full buffer), so
// that a run of them is logged as one line when it starts and one with its count when it
// ends, instead of a line each: object sync drops many a second.
// Thread safety: the owner's thread only.

#include <cstdint>
#include <utility>

namespace Corvane::detail {

class DropStreak {
 public:
  // Counts one drop; true for the first of a run (the caller logs that one).
  [[nodiscard]] bool drop() { return count_++ == 0; }
  // Ends the run: how many it dropped (0 when none was going on).
  [[nodiscard]] std::uint64_t end() { return std::exchange(count_, 0); }

 private:
  std::uint64_t count_ = 0;
};

}  // namespace Corvane::detail
