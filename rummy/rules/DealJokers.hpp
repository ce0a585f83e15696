#pragma once
// The deal's two joker lists and the joker test that reads them.
// Thread safety: a plain value; const use from any thread.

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

// The joker lists of one deal, replaced whole by each table information or table update.
struct DealJokers {
  std::vector<std::string> jokerCards;
  std::vector<std::string> papluCards;

  [[nodiscard]] bool isJoker(std::string_view code) const { return Rummy::isJoker(code, jokerCards, papluCards); }
};

}  // namespace Velmora::Rummy
