#pragma once
// The deal's two joker lists and the joker test that reads them.
// Thread safety: a plain value; const use from any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Velmora::Rummy {

// Whether `code` is a joker in a deal with these lists:
//  1. "JJ" always is;
//  2. an entry of jokerCards at position 0 or 1 makes every card of its rank wild; an entry
//     at position 2 or later makes the two cards of its suit next to it in the circular
//     order A, 2, ..., K, A wild (not the entry's own rank); "JJ" entries are skipped;
//  3. otherwise a code is a joker when papluCards holds it.
// A code that is not a valid card code is never a joker.
[[nodiscard]] bool isJoker(std::string_view code, const std::vector<std::string>& jokerCards,
                           const std::vector<std::string>& papluCards);

// The same rule for every card at once: bit (suit * 13 + rank - 1) is set for each wild
// card, suits in the order H, D, C, S and the ace as rank 1. "JJ" has no bit: it always is one.
[[nodiscard]] std::uint64_t wildCardMask(const std::vector<std::string>& jokerCards,
                                         const std::vector<std::string>& papluCards);

// The bit of a card code in wildCardMask; -1 for "JJ" and for anything that is no card.
[[nodiscard]] int wildCardBit(std::string_view code);

// The joker lists of one deal, replaced whole by each table information or table update.
struct DealJokers {
  std::vector<std::string> jokerCards;
  std::vector<std::string> papluCards;

  [[nodiscard]] bool isJoker(std::string_view code) const { return Rummy::isJoker(code, jokerCards, papluCards); }
  [[nodiscard]] std::uint64_t wildCards() const { return wildCardMask(jokerCards, papluCards); }
};

}  // namespace Velmora::Rummy
