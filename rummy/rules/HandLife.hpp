#pragma once
// The life condition of a hand, read from its group codes.
// Thread safety: pure function, callable from any thread.

#include <span>

namespace Velmora::Rummy {

// The life condition: at least one pure sequence and at least two sequences in all.
struct HandLife {
  bool hasPure = false;    // a pure sequence was met
  bool hasSecond = false;  // an impure sequence, or a second pure one, was met
  [[nodiscard]] bool hasLife() const { return hasPure && hasSecond; }
};

[[nodiscard]] HandLife lifeOf(std::span<const int> groupCodes);

}  // namespace Velmora::Rummy
