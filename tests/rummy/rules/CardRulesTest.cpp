#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/DealJokers.hpp"
#include "rummy/rules/GroupCode.hpp"
#include "rummy/rules/MeldRules.hpp"
#include "rummy/rules/SortCards.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using namespace Velmora::Rummy;

CardGroup cards(std::initializer_list<const char*> codes) { return CardGroup(codes.begin(), codes.end()); }

TEST(CardCode, RankIndexAndNameBothWays) {
  struct Case {
    char face;
    int aceLow;
    int aceHigh;
  };
  const Case cases[] = {{'A', 1, 14},  {'2', 2, 2},   {'9', 9, 9}, {'T', 10, 10}, {'J', 11, 11},
                        {'Q', 12, 12}, {'K', 13, 13}, {'X', 0, 0}, {'1', 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(getFaceIndex(c.face, true), c.aceLow) << c.face;
    EXPECT_EQ(getFaceIndex(c.face, false), c.aceHigh) << c.face;
  }
  EXPECT_EQ(getFaceName(1), "A");
  EXPECT_EQ(getFaceName(14), "A");
  EXPECT_EQ(getFaceName(10), "T");
  EXPECT_EQ(getFaceName(11), "J");
  EXPECT_EQ(getFaceName(12), "Q");
  EXPECT_EQ(getFaceName(13), "K");
  EXPECT_EQ(getFaceName(7), "7");
  EXPECT_EQ(getFaceName(15), "15");
  EXPECT_TRUE(isValidCardCode("JJ"));
  EXPECT_TRUE(isValidCardCode("TS"));
  EXPECT_TRUE(isValidCardCode("ASx")) << "only the first two characters are read";
  EXPECT_FALSE(isValidCardCode("A"));
  EXPECT_FALSE(isValidCardCode("XH"));
  EXPECT_FALSE(isValidCardCode("7J"));
}

TEST(JokerTest, PositionsOfTheJokerListAndPaplu) {
  struct Case {
    std::vector<std::string> jokerCards;
    std::vector<std::string> papluCards;
    const char* code;
    bool joker;
  };
  const Case cases[] = {
      {{}, {}, "JJ", true},
      {{}, {}, "9C", false},
      // Cut joker at position 0 or 1: every card of its rank, whatever the suit.
      {{"JJ", "9C"}, {}, "9C", true},
      {{"JJ", "9C"}, {}, "9H", true},
      {{"9C"}, {}, "9D", true},
      {{"JJ", "9C"}, {}, "8C", false},
      {{"JH", "JJ"}, {}, "JS", true},
      // Position 2 and later: the suit's neighbours in the circular order, not the rank itself.
      {{"JJ", "9C", "AS"}, {}, "KS", true},
      {{"JJ", "9C", "AS"}, {}, "2S", true},
      {{"JJ", "9C", "AS"}, {}, "AS", false},
      {{"JJ", "9C", "AS"}, {}, "KH", false},
      {{"JJ", "9C", "AS"}, {}, "QS", false},
      {{"JJ", "JJ", "7D"}, {}, "6D", true},
      {{"JJ", "JJ", "7D"}, {}, "8D", true},
      {{"JJ", "JJ", "7D"}, {}, "7H", false},
      {{"JJ", "JJ", "KD"}, {}, "AD", true},
      {{"JJ", "JJ", "2D"}, {}, "AD", true},
      {{"JJ", "JJ", "JJ"}, {}, "5D", false},
      // Paplu cards by exact code.
      {{"JJ", "9C"}, {"4H"}, "4H", true},
      {{"JJ", "9C"}, {"4H"}, "4D", false},
      // Codes that are no card are never wild.
      {{"XC"}, {"7Z"}, "7Z", false},
      {{"9C"}, {}, "9", false},
  };
  for (const Case& c : cases) {
    DealJokers deal{c.jokerCards, c.papluCards};
    EXPECT_EQ(deal.isJoker(c.code), c.joker) << c.code << " with " << testing::PrintToString(c.jokerCards);
    EXPECT_EQ(isJoker(c.code, c.jokerCards, c.papluCards), c.joker) << c.code;
  }
}

TEST(JokerTest, WildCardBitsFollowSuitThenRank) {
  EXPECT_EQ(wildCardBit("AH"), 0);
  EXPECT_EQ(wildCardBit("KH"), 12);
  EXPECT_EQ(wildCardBit("AD"), 13);
  EXPECT_EQ(wildCardBit("KS"), 51);
  EXPECT_EQ(wildCardBit("JJ"), -1);
  EXPECT_EQ(wildCardBit("XH"), -1);
  EXPECT_EQ(wildCardMask({"JJ", "9C", "AS"}, {"4H"}), (1ull << wildCardBit("9H")) | (1ull << wildCardBit("9D")) |
                                                          (1ull << wildCardBit("9C")) | (1ull << wildCardBit("9S")) |
                                                          (1ull << wildCardBit("KS")) | (1ull << wildCardBit("2S")) |
                                                          (1ull << wildCardBit("4H")));
}

TEST(GroupCode, RangesAndPoints) {
  EXPECT_EQ(groupClassOf(-1000), GroupClass::PureSequence);
  EXPECT_EQ(groupClassOf(-1999), GroupClass::PureSequence);
  EXPECT_EQ(groupClassOf(-2000), GroupClass::ImpureSequence);
  EXPECT_EQ(groupClassOf(-2999), GroupClass::ImpureSequence);
  EXPECT_EQ(groupClassOf(-3000), GroupClass::Set);
  EXPECT_EQ(groupClassOf(1000), GroupClass::Invalid);
  EXPECT_EQ(groupPointsOf(-1027), 27);
  EXPECT_EQ(groupPointsOf(-2015), 15);
  EXPECT_EQ(groupPointsOf(-3030), 30);
  EXPECT_EQ(groupPointsOf(1017), 17);
}

TEST(MeldRules, GroupCodesOfTheEdgeCases) {
  const DealJokers none{};
  const DealJokers nines{{"JJ", "9C"}, {}};
  struct Case {
    CardGroup group;
    const DealJokers* deal;
    int code;
  };
  const Case cases[] = {
      // The ace is low or high, never both.
      {cards({"AH", "2H", "3H"}), &none, -1015},
      {cards({"QH", "KH", "AH"}), &none, -1030},
      {cards({"3H", "AH", "2H"}), &none, -1015},
      {cards({"KH", "AH", "2H"}), &none, 1022},
      {cards({"5H", "6H", "7H", "8H"}), &none, -1026},
      {cards({"5H", "6D", "7H"}), &none, 1018},
      // A joker fills a gap; a repeated rank never passes.
      {cards({"5H", "6H", "8H", "JJ"}), &none, -2019},
      {cards({"5H", "6H", "8H", "6H"}), &none, 1025},
      {cards({"JJ", "5H", "9H"}), &none, 1014},
      {cards({"JJ", "9C", "5H", "8H"}), &nines, -2013},
      {cards({"KH", "JJ", "2H"}), &none, 1012},  // a joker does not wrap a sequence past the ace
      // Only jokers: three are a sequence, two are too few and count nothing.
      {cards({"JJ", "JJ", "JJ"}), &none, -2000},
      {cards({"JJ", "9D", "9S"}), &nines, -2000},
      {cards({"JJ", "JJ"}), &none, 1000},
      {cards({"KH", "QH"}), &none, 1020},
      // Sets: distinct suits of one rank, any number of jokers; two decks repeat suits.
      {cards({"7H", "7D", "7C", "7S", "JJ"}), &none, -3028},
      {cards({"7H", "7D", "7C", "7S", "JJ", "JJ"}), &none, -3028},
      {cards({"7H", "7H", "7D"}), &none, 1021},
      {cards({"7H", "JJ", "7D"}), &none, -3014},
      {cards({"7H", "7D", "8C"}), &none, 1022},
      // A wild card standing as itself keeps a sequence pure.
      {cards({"7C", "8C", "9C"}), &nines, -1015},
      {cards({"7C", "9H", "8C"}), &nines, -2015},
      // One card and two jokers is a sequence before it is a set.
      {cards({"7H", "JJ", "JJ"}), &none, -2007},
      // Codes that are no card break any group.
      {cards({"XH", "AH", "2H"}), &none, 1012},
      {cards({"7Z", "8Z", "9Z"}), &none, 1024},
      {cards({"7H", "7D", "7Z"}), &none, 1021},
  };
  for (const Case& c : cases) EXPECT_EQ(CalcPoints(c.group, *c.deal), c.code) << testing::PrintToString(c.group);
}

TEST(MeldRules, GroupTestsTakeTheAceFlag) {
  const DealJokers none{};
  const CardGroup lowAce = cards({"AH", "2H", "3H"});
  EXPECT_TRUE(isValidPureSequence(lowAce, false));
  EXPECT_TRUE(isValidPureSequence(lowAce, true));
  const CardGroup highAce = cards({"QH", "KH", "AH"});
  EXPECT_TRUE(isValidPureSequence(highAce, false));
  EXPECT_FALSE(isValidPureSequence(highAce, true));
  EXPECT_FALSE(isValidPureSequence({}, false));
  EXPECT_FALSE(isValidImpureSequence(cards({"QH", "JJ", "AH"}), true, none));
  EXPECT_TRUE(isValidImpureSequence(cards({"QH", "JJ", "AH"}), false, none));
  EXPECT_TRUE(isValidSet(cards({"JJ", "JJ"}), none));
  EXPECT_EQ(cardPoints("AS", none), 10);
  EXPECT_EQ(cardPoints("9S", none), 9);
  EXPECT_EQ(cardPoints("9S", DealJokers{{"9C"}, {}}), 0);
}

// The group class by its plain definition rather than the gap count: a sequence is n cards of
// one suit that some window of n consecutive ranks (ace low, 1 to 13, or ace high, 2 to 14)
// holds, each rank once, jokers standing in for the missing ones; a pure sequence needs no
// joker for that (wild cards count as themselves); a set is one rank in distinct suits.
GroupClass referenceClass(const CardGroup& group, const DealJokers& deal) {
  if (group.size() < 3) return GroupClass::Invalid;
  auto inWindow = [&](bool jokersAsThemselves) {
    std::vector<std::pair<char, int>> natural;  // suit, card
    for (const std::string& card : group) {
      if (!jokersAsThemselves && deal.isJoker(card)) continue;
      if (card == "JJ") return false;  // a printed joker never stands as itself
      natural.emplace_back(card[1], 0);
    }
    for (std::size_t i = 1; i < natural.size(); ++i)
      if (natural[i].first != natural[0].first) return false;
    const int n = static_cast<int>(group.size());
    for (bool aceLow : {true, false}) {
      for (int start = aceLow ? 1 : 2; start + n - 1 <= (aceLow ? 13 : 14); ++start) {
        std::vector<bool> used(15, false);
        bool fits = true;
        for (const std::string& card : group) {
          if (!jokersAsThemselves && deal.isJoker(card)) continue;
          const int rank = getFaceIndex(card[0], aceLow);
          if (rank < start || rank > start + n - 1 || used[static_cast<std::size_t>(rank)]) fits = false;
          else used[static_cast<std::size_t>(rank)] = true;
        }
        if (fits) return true;
      }
    }
    return false;
  };
  if (inWindow(true)) return GroupClass::PureSequence;
  if (inWindow(false)) return GroupClass::ImpureSequence;
  std::string suits;
  char rank = '\0';
  for (const std::string& card : group) {
    if (deal.isJoker(card)) continue;
    if (rank == '\0') rank = card[0];
    if (card[0] != rank || suits.find(card[1]) != std::string::npos) return GroupClass::Invalid;
    suits += card[1];
  }
  return GroupClass::Set;
}

TEST(MeldRules, GroupClassesMatchTheirDefinitionOnRandomGroups) {
  std::mt19937_64 rng(8113);
  const char ranks[] = "A23456789TJQK";
  const char suits[] = "HDCS";
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::map<GroupClass, int> seen;
  for (int i = 0; i < 20000; ++i) {
    DealJokers deal;
    if (pick(3) > 0) deal.jokerCards = {"JJ", std::string{ranks[pick(13)], suits[pick(4)]}};
    if (pick(3) == 0) deal.papluCards = {std::string{ranks[pick(13)], suits[pick(4)]}};
    // Cards near one rank and one suit, so that every class turns up often.
    const int size = 3 + pick(5);
    const int base = pick(13);
    const char suit = suits[pick(4)];
    const bool sameRank = pick(3) == 0;
    const bool run = !sameRank && pick(2) == 0;  // consecutive ranks, past the king now and then
    CardGroup group;
    for (int k = 0; k < size; ++k) {
      if (pick(6) == 0) {
        group.push_back("JJ");
        continue;
      }
      const char rank = sameRank ? ranks[base] : ranks[(base + (run ? k : pick(size + 1))) % 13];
      group.push_back(std::string{rank, sameRank || pick(5) == 0 ? suits[pick(4)] : suit});
    }
    const int code = CalcPoints(group, deal);
    const GroupClass expected = referenceClass(group, deal);
    ASSERT_EQ(groupClassOf(code), expected)
        << testing::PrintToString(group) << " jokers " << testing::PrintToString(deal.jokerCards) << " paplu "
        << testing::PrintToString(deal.papluCards);
    int points = 0;
    for (const std::string& card : group) points += cardPoints(card, deal);
    ASSERT_EQ(groupPointsOf(code), points) << testing::PrintToString(group);
    ++seen[expected];
  }
  for (GroupClass c : {GroupClass::PureSequence, GroupClass::ImpureSequence, GroupClass::Set, GroupClass::Invalid})
    EXPECT_GT(seen[c], 200) << static_cast<int>(c);
}

TEST(SortCards, GroupsBySuitThenPrintedJokers) {
  EXPECT_EQ(SortCards(cards({"AS", "2H", "JJ", "KS", "3H"})),
            (CardGroups{cards({"2H", "3H"}), cards({"KS", "AS"}), cards({"JJ"})}));
  EXPECT_EQ(SortCards(cards({"5C", "TD", "JJ", "2D", "AH", "JJ", "QC"})),
            (CardGroups{cards({"AH"}), cards({"2D", "TD"}), cards({"5C", "QC"}), cards({"JJ", "JJ"})}));
  EXPECT_EQ(SortCards({}), CardGroups{});
  // Odd codes: an unknown suit joins no group, an unknown rank stays at the end of its suit.
  EXPECT_EQ(SortCards(cards({"XH", "9H", "7Z", "2H"})), (CardGroups{cards({"2H", "9H", "XH"})}));
}

}  // namespace
