#pragma once
// The group code: one signed integer per card group carrying its class and its points
// (the sum of the card points of its non-jokers, P):
//   pure sequence -(1000 + P), impure sequence -(2000 + P), set -(3000 + P),
//   invalid (or fewer than 3 cards) 1000 + P.
// Thread safety: pure functions, callable from any thread.

namespace Velmora::Rummy {

enum class GroupClass { PureSequence, ImpureSequence, Set, Invalid };

// The class a code stands for, by the exact ranges above.
[[nodiscard]] constexpr GroupClass groupClassOf(int code) {
  if (code < -999 && code >= -1999) return GroupClass::PureSequence;
  if (code < -1999 && code >= -2999) return GroupClass::ImpureSequence;
  if (code < -2999) return GroupClass::Set;
  return GroupClass::Invalid;
}

// The points a code carries: -1000 - code, -2000 - code, -3000 - code or code - 1000.
[[nodiscard]] constexpr int groupPointsOf(int code) {
  switch (groupClassOf(code)) {
    case GroupClass::PureSequence:
      return -1000 - code;
    case GroupClass::ImpureSequence:
      return -2000 - code;
    case GroupClass::Set:
      return -3000 - code;
    case GroupClass::Invalid:
      break;
  }
  return code - 1000;
}

[[nodiscard]] constexpr int makeGroupCode(GroupClass groupClass, int points) {
  switch (groupClass) {
    case GroupClass::PureSequence:
      return -(1000 + points);
    case GroupClass::ImpureSequence:
      return -(2000 + points);
    case GroupClass::Set:
      return -(3000 + points);
    case GroupClass::Invalid:
      break;
  }
  return 1000 + points;
}

}  // namespace Velmora::Rummy
