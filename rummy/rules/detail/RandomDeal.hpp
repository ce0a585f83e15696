#pragma once
// Seeded random hands for the optimizer's checks (tests and benchmark only): two decks and
// their printed jokers, a cut joker at position 0 or 1 of jokerCards, sometimes entries at
// position 2 and later, sometimes Paplu cards; the hand may hold both copies of a card.
// A shoe of more decks gives hands with three or four copies of a card.
// A joker-heavy deal adds two position-2 entries and three Paplu cards to the cut joker.
// Thread safety: pure functions of the generator passed in.

#include "rummy/rules/DealJokers.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace Velmora::Rummy::detail {

struct RandomDeal {
  std::vector<std::string> hand;
  DealJokers jokers;
};

inline std::vector<std::string> twoDeckShoe(int decks = 2) {
  std::vector<std::string> shoe;
  for (int deck = 0; deck < decks; ++deck) {
    for (char suit : {'H', 'D', 'C', 'S'})
      for (char rank : {'A', '2', '3', '4', '5', '6', '7', '8', '9', 'T', 'J', 'Q', 'K'})
        shoe.push_back(std::string{rank, suit});
    shoe.push_back("JJ");
    shoe.push_back("JJ");
  }
  return shoe;
}

inline RandomDeal randomDeal(std::mt19937_64& rng, std::size_t handSize, bool jokerHeavy = false, int decks = 2) {
  std::vector<std::string> shoe = twoDeckShoe(decks);
  std::shuffle(shoe.begin(), shoe.end(), rng);
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  auto anyCard = [&] {
    std::string c;
    do c = shoe[std::uniform_int_distribution<std::size_t>(0, shoe.size() - 1)(rng)];
    while (c == "JJ");
    return c;
  };
  RandomDeal deal;
  deal.hand.assign(shoe.begin(), shoe.begin() + static_cast<std::ptrdiff_t>(handSize));
  // The cut joker sits at position 1 behind a printed joker, or at position 0.
  if (jokerHeavy) {
    deal.jokers.jokerCards = {"JJ", anyCard(), anyCard(), anyCard()};
    deal.jokers.papluCards = {anyCard(), anyCard(), anyCard()};
    return deal;
  }
  if (chance(0.6)) deal.jokers.jokerCards = {"JJ", anyCard()};
  else if (chance(0.5)) deal.jokers.jokerCards = {anyCard()};
  else if (chance(0.7)) deal.jokers.jokerCards = {anyCard(), anyCard()};
  if (chance(0.35)) {
    if (deal.jokers.jokerCards.size() < 2) deal.jokers.jokerCards.resize(2, "JJ");
    const int extra = std::uniform_int_distribution<int>(1, 2)(rng);
    for (int i = 0; i < extra; ++i) deal.jokers.jokerCards.push_back(anyCard());
  }
  if (chance(0.35)) {
    const int paplu = std::uniform_int_distribution<int>(1, 3)(rng);
    for (int i = 0; i < paplu; ++i) deal.jokers.papluCards.push_back(anyCard());
  }
  return deal;
}

}  // namespace Velmora::Rummy::detail
