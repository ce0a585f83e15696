#pragma once
// Classification of one card group: pure sequence, impure sequence, set or invalid, and
// the group code that carries the class and the points.
// Codes that are not valid card codes never take part in a sequence or a set.
// Thread safety: pure functions, callable from any thread.

#include "rummy/rules/DealJokers.hpp"

#include <span>
#include <string>
#include <string_view>

namespace Velmora::Rummy {

// A card's points: 0 for a joker, else its rank index with the ace high, capped at 10.
[[nodiscard]] int cardPoints(std::string_view code, const DealJokers& jokers);

// One suit, consecutive ranks, the ace low or high but never both. Jokers count as the
// card they are. False for an empty list.
[[nodiscard]] bool isValidPureSequence(std::span<const std::string> cards, bool aceFlag);

// One suit (that of the first non-joker), distinct ranks, gaps filled by jokers; a group
// made only of jokers passes.
[[nodiscard]] bool isValidImpureSequence(std::span<const std::string> cards, bool aceFlag, const DealJokers& jokers);

// One rank (that of the first non-joker), no suit twice; any number of jokers.
[[nodiscard]] bool isValidSet(std::span<const std::string> cards, const DealJokers& jokers);

// The group code of one group (see GroupCode.hpp): fewer than 3 cards are invalid;
// otherwise pure, impure and set are tried in that order.
[[nodiscard]] int CalcPoints(std::span<const std::string> group, const DealJokers& jokers);

}  // namespace Velmora::Rummy
