#pragma once
// Card codes: two characters, rank then suit ("AH", "TD", "JJ" for the printed joker).
// Only the first two characters of a code are ever read.
// Thread safety: pure functions, callable from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Rummy {

// One group of cards in screen order, and a hand's groups.
using CardGroup = std::vector<std::string>;
using CardGroups = std::vector<CardGroup>;

// Rank index of a rank character: "A" 1 with aceFlag and 14 without, "2".."9" their
// value, "T" 10, "J" 11, "Q" 12, "K" 13; 0 for a character that is not a rank.
[[nodiscard]] int getFaceIndex(char face, bool aceFlag);

// Rank character of an index: 1 and 14 "A", 10 "T", 11 "J", 12 "Q", 13 "K", any other
// number its decimal digits.
[[nodiscard]] std::string getFaceName(int index);

// True for "JJ" and for a rank character followed by "H", "D", "C" or "S".
[[nodiscard]] bool isValidCardCode(std::string_view code);

// True when the character is one of the four suits "H", "D", "C", "S".
[[nodiscard]] bool isSuitChar(char suit);

}  // namespace Velmora::Rummy
