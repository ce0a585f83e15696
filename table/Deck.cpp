/*
 * Builds the 106 cards in a fixed order and shuffles a copy of them, so the same source values
 * give the same deck again.
 */
#include "table/Deck.hpp"

namespace tp::table {

std::vector<std::string> identityDeck() {
  static constexpr const char* kRanks = "A23456789TJQK";
  static constexpr const char* kSuits = "HDCS";
  std::vector<std::string> deck;
  deck.reserve(kDeckSize);
  for (int copy = 0; copy < 2; ++copy) {
    for (int s = 0; s < 4; ++s) {
      // The braces make a string of two characters; parentheses would read the first as a repeat
      // count. Index 66 (52 + 13 + 1) is the second 2D.
      for (int r = 0; r < 13; ++r) deck.push_back(std::string{kRanks[r], kSuits[s]});
    }
  }
  deck.emplace_back("JJ");
  deck.emplace_back("JJ");
  return deck;
}

std::vector<std::string> shuffledDeck(RandomSource& source) {
  std::vector<std::string> deck = identityDeck();
  shuffleCards(deck, source);
  return deck;
}

}  // namespace tp::table
