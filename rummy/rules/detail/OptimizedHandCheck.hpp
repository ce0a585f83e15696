#pragma once
// Checks one optimizer result for soundness (tests and benchmark only): its groups are the
// hand's own cards, and each points figure is what the seat's total makes of its groups.
// Thread safety: pure function.

#include "rummy/rules/OptimizedHand.hpp"
#include "rummy/rules/SeatHand.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace Velmora::Rummy::detail {

inline std::vector<std::string> sortedCards(const CardGroups& groups, const std::string& plus = {}) {
  std::vector<std::string> all;
  for (const CardGroup& g : groups) all.insert(all.end(), g.begin(), g.end());
  if (!plus.empty()) all.push_back(plus);
  std::sort(all.begin(), all.end());
  return all;
}

inline int seatTotalOf(const CardGroups& groups, const DealJokers& deal) {
  SeatHand seat;
  for (const CardGroup& g : groups) seat.playerCards.insert(seat.playerCards.end(), g.begin(), g.end());
  seat.playerCardGroup = groups;
  CalculatePlayerPoints(seat, deal);
  return GetTotalPoints(seat);
}

// Empty when sound, else the first fault found.
inline std::string faultOf(std::vector<std::string> hand, const DealJokers& deal, const OptimizedHand& r) {
  std::sort(hand.begin(), hand.end());
  if (sortedCards(r.groups) != hand) return "groups are not the hand's cards";
  if (seatTotalOf(r.groups, deal) != r.points) return "points differ from the seat's total of the groups";
  if (hand.size() != 14) return r.discard.empty() ? "" : "a discard offered for a hand that has not drawn";
  if (sortedCards(r.groupsAfterDiscard, r.discard) != hand)
    return "groups after discard plus the discard are not the hand";
  if (seatTotalOf(r.groupsAfterDiscard, deal) != r.pointsAfterDiscard) return "points after discard differ";
  return "";
}

}  // namespace Velmora::Rummy::detail
