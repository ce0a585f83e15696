/*
 * Judges shown groups by building a temporary seat from them and asking the shared rules about it.
 * The public functions all go through seatShowing(), so verdict, points and labels rest on the
 * same calculation.
 */
#include "table/HandVerdict.hpp"

#include "rummy/rules/SeatHand.hpp"

namespace tp::table {

using namespace Velmora::Rummy;

namespace {

SeatHand seatShowing(const CardGroups& groups, const DealJokers& jokers) {
  SeatHand seat;
  seat.playerCardGroup = groups;
  // The flat card list is rebuilt from the groups so that both describe the same hand when the
  // points are calculated.
  for (const auto& g : groups) seat.playerCards.insert(seat.playerCards.end(), g.begin(), g.end());
  CalculatePlayerPoints(seat, jokers);
  return seat;
}

}  // namespace

bool isValidShow(const CardGroups& groups, const DealJokers& jokers) {
  const SeatHand seat = seatShowing(groups, jokers);
  return seatLife(seat).hasLife() && GetTotalPoints(seat) == 0;
}

int shownPoints(const CardGroups& groups, const DealJokers& jokers) {
  return GetTotalPoints(seatShowing(groups, jokers));
}

std::vector<int> groupStatusIds(const CardGroups& groups, const DealJokers& jokers) {
  std::vector<int> ids;
  // "Valid" gives 1, "Valid (12)" gives 2 and "Invalid (20)" gives 3; ids keep the order of the
  // labels.
  for (const std::string& label : GetCardgroupStatus(seatShowing(groups, jokers))) {
    // "Valid (P)" carries the group's points: any label that opens so is the half-valid one.
    ids.push_back(label == "Valid" ? 1 : label.starts_with("Valid (") ? 2 : 3);
  }
  return ids;
}

}  // namespace tp::table
