#pragma once
// The suit sort of a hand: one group per suit in the order hearts, diamonds, spades,
// clubs, each by rank with the ace high, then the printed jokers in their order.
// Thread safety: pure function, callable from any thread.

#include "rummy/rules/CardCode.hpp"

#include <span>

namespace Velmora::Rummy {

// Empty groups are dropped. A code whose suit character is none of H, D, S, C, J joins no
// group; a code of a known suit whose rank character is not a rank keeps its place after
// the ranked cards of its suit, written as it came.
[[nodiscard]] CardGroups SortCards(std::span<const std::string> cards);

}  // namespace Velmora::Rummy
