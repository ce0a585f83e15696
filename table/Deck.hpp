#pragma once
// The table's cards: two decks with one printed joker each (106 cards), their identity
// order, and the Fisher-Yates shuffle every deal, toss and reshuffle uses.
// Thread safety: pure functions over the given source.

#include "table/RandomSource.hpp"

#include <string>
#include <vector>

namespace tp::table {

inline constexpr int kDeckSize = 106;

// Twice the suits H, D, C, S each A..K, then "JJ", "JJ".
[[nodiscard]] std::vector<std::string> identityDeck();

// Fisher-Yates from the end: for i = n-1 down to 1, j = uniform[0, i], swap a[i], a[j].
void shuffleCards(std::vector<std::string>& cards, RandomSource& source);

// A freshly shuffled shoe of the 106 cards.
[[nodiscard]] std::vector<std::string> shuffledDeck(RandomSource& source);

}  // namespace tp::table
