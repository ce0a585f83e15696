#pragma once
// What the hand optimizer found for one hand.
// Thread safety: a plain value.

#include "rummy/rules/CardCode.hpp"

#include <string>

namespace Velmora::Rummy {

struct OptimizedHand {
  CardGroups groups;  // every card of the hand, grouped for the fewest points
  int points = 0;     // GetTotalPoints of that grouping

  // Only for a hand of 14 cards (drawn, not yet discarded):
  std::string discard;            // the card whose discard leaves the fewest points
  CardGroups groupsAfterDiscard;  // the other 13, grouped for the fewest points
  int pointsAfterDiscard = 0;     // GetTotalPoints of that 13-card grouping
};

}  // namespace Velmora::Rummy
