#pragma once
// How a hand's group codes add up to its points. This is the one statement of the scoring
// rules (life, which groups count, the 14-card set-aside, the cap); the seat's total and
// the hand optimizer both use it.
// Thread safety: pure functions, callable from any thread.

#include "rummy/rules/HandLife.hpp"

#include <span>

namespace Velmora::Rummy {

// What one group adds to the total: with life only invalid groups count; without life
// pure sequences still count 0, impure sequences and sets their points.
[[nodiscard]] int groupPenalty(int groupCode, bool life);

// One group as the total sees it.
struct ScoredGroup {
  int code = 0;             // its group code
  bool singleCard = false;  // it holds exactly one card
};

// The hand's total. With `fourteenCards` (drawn, not yet discarded) the single-card group
// of the highest code is set aside, and counts only when the rest does not total 0. The
// result is capped at `maxPoints`.
[[nodiscard]] int handTotal(std::span<const ScoredGroup> groups, bool fourteenCards, int maxPoints);

}  // namespace Velmora::Rummy
