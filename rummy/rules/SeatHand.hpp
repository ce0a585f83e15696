#pragma once
// The card lists one seat keeps, and the rules read from them: per-group codes, labels
// and the hand's total. The table's seat object holds one of these and delegates here.
// Thread safety: a plain value; the functions are pure.

#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/DealJokers.hpp"
#include "rummy/rules/HandScore.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"

#include <string>
#include <vector>

namespace Velmora::Rummy {

struct SeatHand {
  std::vector<std::string> playerCards;  // every code the player holds, in arrival order
  CardGroups playerCardGroup;            // the groups in screen order
  std::vector<int> points;               // one group code per group, same order
  bool isFolded = false;                 // the player dropped this deal
  int foldedPoints = 0;                  // what the drop cost
};

// Replaces `points` with the group code of each group of `playerCardGroup`.
void CalculatePlayerPoints(SeatHand& seat, const DealJokers& jokers);

// The life condition over the seat's `points`.
[[nodiscard]] HandLife seatLife(const SeatHand& seat);

// One label per entry of `points`: "Valid", "Valid (P)" (a set or impure sequence
// without life) or "Invalid (P)".
[[nodiscard]] std::vector<std::string> GetCardgroupStatus(const SeatHand& seat);

// The hand's total from `points`: 14 held cards set the best single card aside, the total
// is capped at `maxPoints`, and a folded seat counts its `foldedPoints`.
[[nodiscard]] int GetTotalPoints(const SeatHand& seat, int maxPoints = RummyLocalVariable::MaxPoints);

}  // namespace Velmora::Rummy
