#include "rummy/rules/HandScore.hpp"

#include "rummy/rules/GroupCode.hpp"

#include <algorithm>
#include <cstddef>

namespace Velmora::Rummy {

namespace {

// One step of the scan: the first pure sequence gives hasPure; an impure sequence, or a
// pure one met after the first, gives hasSecond. Order does not matter.
void noteGroup(HandLife& life, int code) {
  const GroupClass c = groupClassOf(code);
  if (c == GroupClass::PureSequence) {
    if (life.hasPure) life.hasSecond = true;
    life.hasPure = true;
  } else if (c == GroupClass::ImpureSequence) {
    life.hasSecond = true;
  }
}

}  // namespace

HandLife lifeOf(std::span<const int> groupCodes) {
  HandLife life;
  for (int code : groupCodes) noteGroup(life, code);
  return life;
}

int groupPenalty(int groupCode, bool life) {
  switch (groupClassOf(groupCode)) {
    case GroupClass::PureSequence:
      return 0;
    case GroupClass::ImpureSequence:
    case GroupClass::Set:
      return life ? 0 : groupPointsOf(groupCode);
    case GroupClass::Invalid:
      break;
  }
  return groupCode - 1000;
}

int handTotal(std::span<const ScoredGroup> groups, bool fourteenCards, int maxPoints) {
  HandLife life;
  for (const ScoredGroup& g : groups) noteGroup(life, g.code);
  // The set-aside group: the first single-card group of the strictly highest code.
  std::ptrdiff_t setAside = -1;
  if (fourteenCards) {
    int best = 0;
    for (std::size_t i = 0; i < groups.size(); ++i)
      if (groups[i].singleCard && groups[i].code > best) {
        best = groups[i].code;
        setAside = static_cast<std::ptrdiff_t>(i);
      }
  }
  int total = 0;
  int heldApart = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const int p = groupPenalty(groups[i].code, life.hasLife());
    if (static_cast<std::ptrdiff_t>(i) == setAside) heldApart = p;
    else total += p;
  }
  if (fourteenCards && total != 0) total += heldApart;
  return std::min(total, maxPoints);
}

}  // namespace Velmora::Rummy
