/*
 * Splits a hand into suit groups, sorts each by rank and appends the printed jokers as the last
 * group. Codes of a known suit without a rank are kept apart until the sorting is done.
 */
#include "rummy/rules/SortCards.hpp"

#include <algorithm>
#include <array>

namespace Velmora::Rummy {

CardGroups SortCards(std::span<const std::string> cards) {
  static constexpr std::array<char, 4> suitOrder = {'H', 'D', 'S', 'C'};
  std::array<CardGroup, 4> bySuit;
  std::array<CardGroup, 4> unranked;
  CardGroup printed;
  for (const std::string& code : cards) {
    // The suit is read from the second character, so shorter codes are left out of the result.
    if (code.size() < 2) continue;
    if (code[1] == 'J') {
      printed.push_back(code);
      continue;
    }
    const auto at = std::find(suitOrder.begin(), suitOrder.end(), code[1]);
    if (at == suitOrder.end()) continue;
    const std::size_t suit = static_cast<std::size_t>(at - suitOrder.begin());
    (getFaceIndex(code[0], false) == 0 ? unranked : bySuit)[suit].push_back(code);
  }
  CardGroups groups;
  for (std::size_t suit = 0; suit < suitOrder.size(); ++suit) {
    CardGroup& group = bySuit[suit];
    std::stable_sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
      return getFaceIndex(a[0], false) < getFaceIndex(b[0], false);
    });
    // Ranked codes are rebuilt from rank index and suit, so the output text can differ from the
    // input. Unranked codes have index 0 and join only afterwards, which keeps them unchanged and
    // last.
    for (std::string& code : group) code = getFaceName(getFaceIndex(code[0], false)) + suitOrder[suit];
    group.insert(group.end(), unranked[suit].begin(), unranked[suit].end());
    if (!group.empty()) groups.push_back(std::move(group));
  }
  if (!printed.empty()) groups.push_back(std::move(printed));
  return groups;
}

}  // namespace Velmora::Rummy
