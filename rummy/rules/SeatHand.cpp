/*
 * Turns a seat's card groups into group codes, then derives life, labels and the hand's total from
 * the stored codes. CalculatePlayerPoints has to run again after the groups or the jokers change,
 * because the other functions never recompute the codes.
 */
#include "rummy/rules/SeatHand.hpp"

#include "rummy/rules/GroupCode.hpp"
#include "rummy/rules/MeldRules.hpp"

#include <boost/container/small_vector.hpp>

namespace Velmora::Rummy {

void CalculatePlayerPoints(SeatHand& seat, const DealJokers& jokers) {
  seat.points.clear();
  seat.points.reserve(seat.playerCardGroup.size());
  for (const CardGroup& group : seat.playerCardGroup) seat.points.push_back(CalcPoints(group, jokers));
}

HandLife seatLife(const SeatHand& seat) { return lifeOf(seat.points); }

std::vector<std::string> GetCardgroupStatus(const SeatHand& seat) {
  // Life depends on the whole hand, so it is settled before the first label is written.
  const bool life = seatLife(seat).hasLife();
  std::vector<std::string> labels;
  labels.reserve(seat.points.size());
  for (int code : seat.points) {
    const std::string points = std::to_string(groupPointsOf(code));
    switch (groupClassOf(code)) {
      case GroupClass::PureSequence:
        labels.emplace_back("Valid");
        break;
      case GroupClass::ImpureSequence:
      case GroupClass::Set:
        labels.push_back(life ? std::string("Valid") : "Valid (" + points + ")");
        break;
      case GroupClass::Invalid:
        labels.push_back("Invalid (" + points + ")");
        break;
    }
  }
  return labels;
}

int GetTotalPoints(const SeatHand& seat, int maxPoints) {
  // The cost of a drop is returned as stored, without the `maxPoints` cap.
  if (seat.isFolded) return seat.foldedPoints;
  boost::container::small_vector<ScoredGroup, 16> groups;
  groups.reserve(seat.points.size());
  for (std::size_t i = 0; i < seat.points.size(); ++i) {
    // The bounds check covers `points` being longer than the group list; a code without a group
    // counts as not single.
    const bool single = i < seat.playerCardGroup.size() && seat.playerCardGroup[i].size() == 1;
    groups.push_back({seat.points[i], single});
  }
  return handTotal(groups, seat.playerCards.size() == 14, maxPoints);
}

}  // namespace Velmora::Rummy
