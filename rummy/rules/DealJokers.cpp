/*
 * Folds both joker lists into one 64-bit mask and answers isJoker by testing the card's bit. The
 * printed joker has no bit, so it is recognised before the mask is consulted.
 */
#include "rummy/rules/DealJokers.hpp"

#include "rummy/rules/CardCode.hpp"

namespace Velmora::Rummy {
namespace {

bool isPrintedJoker(std::string_view code) { return code.size() >= 2 && code[0] == 'J' && code[1] == 'J'; }

// Any character other than H, D or C counts as spades, so callers validate the code first.
int suitNumber(char suit) { return suit == 'H' ? 0 : suit == 'D' ? 1 : suit == 'C' ? 2 : 3; }

// Needs rank 1 to 13; the highest bit is KS, 3 * 13 + 13 - 1 = 51.
std::uint64_t bitOf(int suit, int rank) { return std::uint64_t{1} << (suit * 13 + rank - 1); }

}  // namespace

int wildCardBit(std::string_view code) {
  if (!isValidCardCode(code) || isPrintedJoker(code)) return -1;
  return suitNumber(code[1]) * 13 + getFaceIndex(code[0], true) - 1;
}

std::uint64_t wildCardMask(const std::vector<std::string>& jokerCards, const std::vector<std::string>& papluCards) {
  std::uint64_t mask = 0;
  for (std::size_t position = 0; position < jokerCards.size(); ++position) {
    const std::string& entry = jokerCards[position];
    // A skipped entry still uses up its position: in {"JJ", "5H", "9D"} all fives are wild, then
    // 8D and TD.
    if (isPrintedJoker(entry) || !isValidCardCode(entry)) continue;
    const int rank = getFaceIndex(entry[0], true);
    if (position < 2) {
      // The cut joker: every card of its rank, whatever the suit.
      for (int suit = 0; suit < 4; ++suit) mask |= bitOf(suit, rank);
    } else {
      // The two neighbours in the circular order A, 2, ..., K, A of the entry's suit.
      const int suit = suitNumber(entry[1]);
      // "AH" wraps to KH (bit 12) and 2H (bit 1).
      mask |= bitOf(suit, rank == 1 ? 13 : rank - 1);
      mask |= bitOf(suit, rank == 13 ? 1 : rank + 1);
    }
  }
  for (const std::string& paplu : papluCards)
    if (const int bit = wildCardBit(paplu); bit >= 0) mask |= std::uint64_t{1} << bit;
  return mask;
}

bool isJoker(std::string_view code, const std::vector<std::string>& jokerCards,
             const std::vector<std::string>& papluCards) {
  if (isPrintedJoker(code)) return true;
  const int bit = wildCardBit(code);
  // The sign test must come first, since shifting by -1 is undefined.
  return bit >= 0 && ((wildCardMask(jokerCards, papluCards) >> bit) & 1) != 0;
}

}  // namespace Velmora::Rummy
