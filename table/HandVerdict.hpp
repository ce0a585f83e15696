#pragma once
// How the table judges a hand a player shows: the valid-show verdict, the hand's points and
// the per-group status ids of the result rows. All three read the hand through the client's
// own rules (`rummy/rules`), so the score and labels a player sees are the ones he is paid on.
// Thread safety: pure functions, callable from any thread.

#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/DealJokers.hpp"

#include <vector>

namespace tp::table {

// Whether these groups of a 13-card hand are a valid show under the deal's jokers: life
// and no points, the rule behind the labels and ticks the player sees.
[[nodiscard]] bool isValidShow(const Velmora::Rummy::CardGroups& groups, const Velmora::Rummy::DealJokers& jokers);

// The hand's points as the seat's total counts them (capped at the table's maximum).
[[nodiscard]] int shownPoints(const Velmora::Rummy::CardGroups& groups, const Velmora::Rummy::DealJokers& jokers);

// One id per group from the group's label: "Valid" 1, "Valid (P)" 2, "Invalid (P)" 3.
[[nodiscard]] std::vector<int> groupStatusIds(const Velmora::Rummy::CardGroups& groups,
                                              const Velmora::Rummy::DealJokers& jokers);

}  // namespace tp::table
