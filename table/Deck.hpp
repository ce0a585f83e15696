#pragma once
// The table's cards: two decks with one printed joker each (106 cards), their identity
// order, and the Fisher-Yates shuffle every deal, toss and reshuffle uses.
// Thread safety: pure functions over the given source.

#include "table/RandomSource.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tp::table {

inline constexpr int kDeckSize = 106;

// Twice the suits H, D, C, S each A..K, then "JJ", "JJ".
[[nodiscard]] std::vector<std::string> identityDeck();

// Fisher-Yates from the end: for i = n-1 down to 1, j = uniform[0, i], swap a[i], a[j].
template <class Card>
void shuffleCards(std::vector<Card>& cards, RandomSource& source) {
  for (std::size_t i = cards.size(); i > 1; --i) {
    const std::size_t j = uniformBelow(source, static_cast<std::uint32_t>(i));
    std::swap(cards[i - 1], cards[j]);
  }
}

// A freshly shuffled shoe of the 106 cards.
[[nodiscard]] std::vector<std::string> shuffledDeck(RandomSource& source);

}  // namespace tp::table
