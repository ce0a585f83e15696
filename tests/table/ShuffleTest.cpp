// The shuffle's fairness: over 100,000 decks every card lands in every position equally often
// (chi-square over the 106 x 106 card-by-position counts), and the first card is a printed
// joker with odds 2/106. The same statistics catch a shuffle with a known bias, so the test
// has teeth. Also the unbiased draw below n.

#include "table/Deck.hpp"
#include "table/RandomSource.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace tp::table::test {
namespace {

constexpr int kDecks = 100000;
constexpr int kCards = kDeckSize;

using Shuffle = std::function<void(std::vector<int>&, RandomSource&)>;

// The production shuffle on card positions (the deck's codes hold duplicates; indices do not).
void productionShuffle(std::vector<int>& cards, RandomSource& source) { shuffleCards(cards, source); }

// Sattolo's variant: j < i, so every card moves and none can stay where it was.
void sattolo(std::vector<int>& cards, RandomSource& source) {
  for (std::size_t i = cards.size(); i > 1; --i) std::swap(cards[i - 1], cards[uniformBelow(source, i - 1)]);
}

// j = r % (i + 1) on an 8-bit r: small residues come up more often.
void smallModulo(std::vector<int>& cards, RandomSource& source) {
  for (std::size_t i = cards.size(); i > 1; --i) std::swap(cards[i - 1], cards[(source.next32() & 0xFF) % i]);
}

struct Statistics {
  double positions = 0;   // chi-square over card x position, df = 105 * 105
  double firstJoker = 0;  // chi-square over (first card is a printed joker or not), df = 1
};

Statistics measure(const Shuffle& shuffle) {
  SystemRandomSource source;
  std::vector<std::array<int, kCards>> counts(kCards);
  for (auto& row : counts) row.fill(0);
  int jokerFirst = 0;
  std::vector<int> deck(kCards);
  for (int d = 0; d < kDecks; ++d) {
    std::iota(deck.begin(), deck.end(), 0);
    shuffle(deck, source);
    for (int position = 0; position < kCards; ++position) ++counts[deck[position]][position];
    jokerFirst += deck[0] >= 104 ? 1 : 0;  // the identity order ends with the two printed jokers
  }
  Statistics s;
  const double expected = static_cast<double>(kDecks) / kCards;
  for (const auto& row : counts) {
    for (int observed : row) s.positions += (observed - expected) * (observed - expected) / expected;
  }
  const double jokerExpected = kDecks * 2.0 / kCards;
  const double otherExpected = kDecks - jokerExpected;
  s.firstJoker = std::pow(jokerFirst - jokerExpected, 2) / jokerExpected +
                 std::pow((kDecks - jokerFirst) - otherExpected, 2) / otherExpected;
  return s;
}

// Five standard deviations above the mean of a chi-square with df = 105^2 (a fair shuffle
// fails about once in three million runs); 24 for one degree of freedom (about one in a million).
constexpr double kPositionsLimit = 105.0 * 105.0 + 5 * 148.49;
constexpr double kFirstJokerLimit = 24.0;

TEST(ShuffleTest, EveryCardIsEquallyLikelyInEveryPosition) {
  const Statistics fair = measure(productionShuffle);
  EXPECT_LT(fair.positions, kPositionsLimit);
  EXPECT_LT(fair.firstJoker, kFirstJokerLimit);
}

TEST(ShuffleTest, TheSameStatisticsCatchBiasedShuffles) {
  EXPECT_GT(measure(sattolo).positions, kPositionsLimit);
  const Statistics modulo = measure(smallModulo);
  EXPECT_GT(modulo.positions, kPositionsLimit);
}

// A source that replays a list of values.
class Replay final : public RandomSource {
 public:
  explicit Replay(std::vector<std::uint32_t> values) : values_(std::move(values)) {}
  std::uint32_t next32() override { return values_.at(next_++); }
  std::size_t used() const { return next_; }

 private:
  std::vector<std::uint32_t> values_;
  std::size_t next_ = 0;
};

TEST(ShuffleTest, TheDrawBelowNRedrawsTheBiasedTopOfTheRange) {
  // n = 3: 2^32 mod 3 = 1, so only 0xFFFFFFFF is redrawn.
  Replay source({0xFFFFFFFFu, 0xFFFFFFFEu, 7});
  EXPECT_EQ(uniformBelow(source, 3), 0xFFFFFFFEu % 3);
  EXPECT_EQ(source.used(), 2u);
  EXPECT_EQ(uniformBelow(source, 1), 0u) << "one choice needs no draw";
  EXPECT_EQ(source.used(), 2u);
  // n = 2^31 + 1: almost half the range is redrawn.
  Replay wide({0x80000001u, 0xFFFFFFFFu, 5});
  EXPECT_EQ(uniformBelow(wide, 0x80000001u), 5u);
  EXPECT_EQ(wide.used(), 3u);
}

TEST(ShuffleTest, TheDeckIsTwoDecksAndTwoPrintedJokers) {
  const auto deck = identityDeck();
  ASSERT_EQ(deck.size(), 106u);
  EXPECT_EQ(deck.front(), "AH");
  EXPECT_EQ(deck[13], "AD");
  EXPECT_EQ(deck[51], "KS");
  EXPECT_EQ(deck[52], "AH");
  EXPECT_EQ(deck[104], "JJ");
  EXPECT_EQ(deck[105], "JJ");
}

}  // namespace
}  // namespace tp::table::test
