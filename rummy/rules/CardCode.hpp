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
[[nodiscard]] constexpr int getFaceIndex(char face, bool aceFlag) {
  switch (face) {
    case 'A':
      return aceFlag ? 1 : 14;
    case 'T':
      return 10;
    case 'J':
      return 11;
    case 'Q':
      return 12;
    case 'K':
      return 13;
    default:
      return face >= '2' && face <= '9' ? face - '0' : 0;
  }
}

// Rank character of an index: 1 and 14 "A", 10 "T", 11 "J", 12 "Q", 13 "K", any other
// number its decimal digits.
[[nodiscard]] std::string getFaceName(int index);

// True when the character is one of the four suits "H", "D", "C", "S".
[[nodiscard]] constexpr bool isSuitChar(char suit) { return suit == 'H' || suit == 'D' || suit == 'C' || suit == 'S'; }

// True for "JJ" and for a rank character followed by "H", "D", "C" or "S".
[[nodiscard]] constexpr bool isValidCardCode(std::string_view code) {
  if (code.size() < 2) return false;
  if (code[0] == 'J' && code[1] == 'J') return true;
  return getFaceIndex(code[0], false) != 0 && isSuitChar(code[1]);
}

}  // namespace Velmora::Rummy
