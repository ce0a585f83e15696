/*
 * Checks the hand optimizer in two ways: against points worked out by hand, and against an
 * exhaustive search over seeded random deals. Each result also goes through faultOf, which returns
 * an empty text when it finds nothing wrong with it. A test keeps one optimizer for all its hands,
 * so anything left over from an earlier hand would show up as a wrong answer later.
 */
#include "rummy/rules/HandOptimizer.hpp"
#include "rummy/rules/detail/ExhaustiveSearch.hpp"
#include "rummy/rules/detail/OptimizedHandCheck.hpp"
#include "rummy/rules/detail/RandomDeal.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace {

using namespace Velmora::Rummy;

std::vector<std::string> cards(std::initializer_list<const char*> codes) { return {codes.begin(), codes.end()}; }

TEST(HandOptimizer, KnownHands) {
  struct Case {
    const char* what;
    std::vector<std::string> hand;
    DealJokers deal;
    int points;
    int pointsAfterDiscard;
  };
  // In the second hand the cards add up to 94, and the expected result stops at 80. In the third,
  // 2H 3H 4H is free and the rest count 7+9+10+10+2+4+6+8+10+10 = 76. In the last, A to 4 of
  // hearts, 5D 6D 7D and 9H 9D JJ leave 7C 7S KD 2C, which is 26, or 16 once the king is
  // discarded.
  const Case cases[] = {
      {"a declared hand",
       cards({"AH", "2H", "3H", "5D", "6D", "JJ", "7C", "7D", "7S", "9H", "9D", "9C", "9S"}),
       {},
       0,
       0},
      {"no pure sequence: everything counts, capped",
       cards({"AH", "3H", "5H", "7D", "9D", "JD", "KC", "2C", "4C", "6S", "8S", "TS", "QS"}),
       {},
       80,
       0},
      {"a pure sequence and no second: only the pure one is free",
       cards({"2H", "3H", "4H", "7D", "9D", "JD", "KC", "2C", "4C", "6S", "8S", "TS", "QS"}),
       {},
       76,
       0},
      {"the wild card as itself makes the only pure sequence",
       cards({"7C", "8C", "9C", "5D", "6D", "JJ", "KS", "KH", "KD", "2S", "5H", "8S", "QC"}),
       {{"JJ", "9C"}, {}},
       25,
       0},
      {"two jokers stretch the best pair",
       cards({"2H", "3H", "4H", "JJ", "JJ", "6S", "9D", "KC", "7S", "3D", "QS", "8H", "5C"}),
       {},
       45,
       0},
      {"fourteen cards, one card from a declaration",
       cards({"AH", "2H", "3H", "4H", "5D", "6D", "JJ", "7C", "7D", "7S", "9H", "9D", "9C", "KD"}),
       {},
       0,
       0},
      {"fourteen cards, two loose cards",
       cards({"AH", "2H", "3H", "4H", "5D", "6D", "JJ", "7C", "7D", "7S", "9H", "9D", "KD", "2C"}),
       {},
       26,
       16},
  };
  HandOptimizer optimizer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OptimizedHand r = optimizer.optimize(c.hand, c.deal);
    EXPECT_EQ(r.points, c.points);
    EXPECT_EQ(detail::faultOf(c.hand, c.deal, r), "");
    // Thirteen-card hands have no discard to judge, so the 0 in their last column is a filler that
    // is not compared.
    if (c.hand.size() == 14) {
      EXPECT_EQ(r.pointsAfterDiscard, c.pointsAfterDiscard);
      EXPECT_EQ(detail::ExhaustiveSearch(c.hand, c.deal, 80).run().pointsAfterDiscard, c.pointsAfterDiscard);
    }
    EXPECT_EQ(detail::ExhaustiveSearch(c.hand, c.deal, 80).run().points, c.points);
  }
}

// An unknown code or a fifteenth card throws, while an empty hand is valid and gives no groups and
// no points.
TEST(HandOptimizer, RefusesWhatIsNoHand) {
  HandOptimizer optimizer;
  EXPECT_THROW((void)optimizer.optimize(cards({"AH", "XX"}), {}), std::invalid_argument);
  EXPECT_THROW((void)optimizer.optimize(std::vector<std::string>(15, "AH"), {}), std::invalid_argument);
  const OptimizedHand empty = optimizer.optimize({}, {});
  EXPECT_TRUE(empty.groups.empty());
  EXPECT_EQ(empty.points, 0);
}

// The optimizer against the exhaustive search on seeded random deals. Sanitizer builds run
// 400 of each size to stay quick; the benchmark's long check runs 100,000.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kHandsPerSize = 400;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test needs its own nested condition: a compiler without __has_feature could not
// parse the call, even after a failed defined() on the same line.
constexpr int kHandsPerSize = 400;
#else
constexpr int kHandsPerSize = 1000;
#endif
#else
constexpr int kHandsPerSize = 1000;
#endif

TEST(HandOptimizer, AgreesWithExhaustiveSearchOnRandomHands) {
  // Both sizes draw from this one generator, so the fourteen-card deals depend on how many
  // thirteen-card deals came before them.
  std::mt19937_64 rng(20261223);
  HandOptimizer optimizer;
  int checked = 0;
  for (std::size_t size : {std::size_t{13}, std::size_t{14}}) {
    for (int i = 0; i < kHandsPerSize; ++i) {
      const detail::RandomDeal deal = detail::randomDeal(rng, size);
      const OptimizedHand r = optimizer.optimize(deal.hand, deal.jokers);
      const detail::ExhaustiveResult ref = detail::ExhaustiveSearch(deal.hand, deal.jokers, 80).run();
      const std::string context = testing::PrintToString(deal.hand) + " jokers " +
                                  testing::PrintToString(deal.jokers.jokerCards) + " paplu " +
                                  testing::PrintToString(deal.jokers.papluCards);
      // Matching points alone could hide wrong groups, so the result itself is checked first.
      ASSERT_EQ(detail::faultOf(deal.hand, deal.jokers, r), "") << context;
      ASSERT_EQ(r.points, ref.points) << context;
      if (size == 14) {
        ASSERT_EQ(r.pointsAfterDiscard, ref.pointsAfterDiscard) << context;
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2 * kHandsPerSize);
}

TEST(HandOptimizer, AgreesWithExhaustiveSearchWithManyCopiesOfACard) {
  // A shoe of six decks: the same code three or more times takes the search's other path.
  std::mt19937_64 rng(6);
  HandOptimizer optimizer;
  int manyCopies = 0;
  for (int i = 0; i < 100; ++i) {
    detail::RandomDeal deal = detail::randomDeal(rng, 13, false, 6);
    // Overwriting two cards guarantees at least three copies of the first code, which a random
    // deal would seldom give.
    deal.hand[1] = deal.hand[2] = deal.hand[0];
    // Three printed jokers are not copies of an ordinary card, so such deals are left out of the
    // count, and the check after the loop makes sure enough others remain.
    manyCopies += deal.hand[0] != "JJ";
    const OptimizedHand r = optimizer.optimize(deal.hand, deal.jokers);
    ASSERT_EQ(detail::faultOf(deal.hand, deal.jokers, r), "") << testing::PrintToString(deal.hand);
    ASSERT_EQ(r.points, detail::ExhaustiveSearch(deal.hand, deal.jokers, 80).run().points)
        << testing::PrintToString(deal.hand);
  }
  EXPECT_GT(manyCopies, 90);
}

}  // namespace
