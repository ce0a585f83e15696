#include "rummy/rules/SeatHand.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Velmora::Rummy;

// A seat whose groups are given; playerCards is every card of them, and the codes are
// worked out with the deal's jokers.
SeatHand seatOf(CardGroups groups, const DealJokers& deal = {}) {
  SeatHand seat;
  for (const CardGroup& g : groups) seat.playerCards.insert(seat.playerCards.end(), g.begin(), g.end());
  seat.playerCardGroup = std::move(groups);
  CalculatePlayerPoints(seat, deal);
  return seat;
}

TEST(SeatHand, FourteenCardsSetTheBestSingleCardAside) {
  const CardGroup pure{"AH", "2H", "3H", "4H"}, impure{"5D", "6D", "JJ"}, sevens{"7C", "7D", "7S"},
      nines{"9H", "9D", "9C"}, invalid{"9H", "5C", "3S"};
  SeatHand seat = seatOf({pure, impure, sevens, nines, {"KD"}});
  ASSERT_EQ(seat.playerCards.size(), 14u);
  EXPECT_EQ(GetTotalPoints(seat), 0) << "the single KD is the card to discard";

  seat = seatOf({pure, impure, sevens, invalid, {"KD"}});
  EXPECT_EQ(GetTotalPoints(seat), 27) << "17 of the invalid group plus the 10 of KD";

  // Two single cards: the higher is set aside, the lower still counts, so both count.
  seat = seatOf({pure, impure, sevens, {"9H", "9D"}, {"2C"}, {"KD"}});
  EXPECT_EQ(GetTotalPoints(seat), 30);
  seat = seatOf({pure, impure, sevens, nines, {"JJ"}});
  EXPECT_EQ(GetTotalPoints(seat), 0);

  // The same groups with 13 cards held: the single card always counts.
  seat = seatOf({pure, impure, sevens, {"9H", "9D", "9C"}});
  seat.playerCardGroup.push_back({"KD"});
  seat.points.push_back(1010);
  EXPECT_EQ(GetTotalPoints(seat), 10);
}

TEST(SeatHand, WithoutLifeSetsAndImpureSequencesCountInFullUpToTheCap) {
  SeatHand seat = seatOf({{"5D", "6D", "JJ"}, {"7C", "7D", "7S"}, {"2H", "3H", "4H"}, {"KH", "QS"}});
  // One pure sequence plus an impure one: life, only the invalid pair counts.
  EXPECT_EQ(GetTotalPoints(seat), 20);
  EXPECT_EQ(GetCardgroupStatus(seat), (std::vector<std::string>{"Valid", "Valid", "Valid", "Invalid (20)"}));

  seat = seatOf({{"5D", "6D", "JJ"}, {"7C", "7D", "7S"}, {"9H", "9D", "9C"}, {"KH", "QS", "AD"}, {"KD"}});
  EXPECT_EQ(GetCardgroupStatus(seat),
            (std::vector<std::string>{"Valid (11)", "Valid (21)", "Valid (27)", "Invalid (30)", "Invalid (10)"}));
  EXPECT_EQ(GetTotalPoints(seat), 80) << "99 capped";
  EXPECT_EQ(GetTotalPoints(seat, 200), 99);

  // A pure sequence alone is no life: the set counts; two pure sequences are life.
  seat = seatOf({{"2H", "3H", "4H"}, {"7C", "7D", "7S"}, {"KH"}});
  EXPECT_EQ(GetTotalPoints(seat), 31);
  EXPECT_EQ(GetCardgroupStatus(seat), (std::vector<std::string>{"Valid", "Valid (21)", "Invalid (10)"}));
  seat = seatOf({{"7C", "7D", "7S"}, {"2H", "3H", "4H"}, {"9S", "TS", "JS"}, {"KH"}});
  EXPECT_EQ(GetTotalPoints(seat), 10);
  EXPECT_TRUE(seatLife(seat).hasLife());
  // An impure sequence without a pure one is no life either.
  seat = seatOf({{"5D", "6D", "JJ"}, {"7C", "7D", "7S"}});
  EXPECT_FALSE(seatLife(seat).hasPure);
  EXPECT_TRUE(seatLife(seat).hasSecond);
  EXPECT_EQ(GetTotalPoints(seat), 32);
}

TEST(SeatHand, FoldedSeatCountsItsFoldPoints) {
  SeatHand seat = seatOf({{"KH", "QS", "AD"}, {"KD"}});
  seat.isFolded = true;
  seat.foldedPoints = 40;
  EXPECT_EQ(GetTotalPoints(seat), 40);
  seat = seatOf({{"2H", "3H", "4H"}, {"5H", "6H", "7H"}});
  seat.isFolded = true;
  seat.foldedPoints = 20;
  EXPECT_EQ(GetTotalPoints(seat), 20);
  seat.foldedPoints = 120;
  EXPECT_EQ(GetTotalPoints(seat), 120) << "the fold charge is not capped";
}

TEST(SeatHand, CodesFollowTheDealsJokers) {
  const DealJokers deal{{"JJ", "9C"}, {"4S"}};
  SeatHand seat = seatOf({{"7C", "8C", "9C"}, {"KD", "KS", "9H"}, {"4S"}}, deal);
  EXPECT_EQ(seat.points, (std::vector<int>{-1015, -3020, 1000}));
  EXPECT_EQ(GetTotalPoints(seat), 20) << "no second sequence: the set counts";
  seat = seatOf({{"7C", "8C", "9C"}, {"KD", "9H", "4S"}}, deal);
  EXPECT_EQ(seat.points, (std::vector<int>{-1015, -2010})) << "one card and two jokers is a sequence";
  EXPECT_EQ(GetTotalPoints(seat), 0);
}

TEST(RummyLocalVariable, ResetRestoresInitialValues) {
  RummyLocalVariable::isPoolRummy = true;
  RummyLocalVariable::FirstFoldPoints = 25;
  RummyLocalVariable::LateFoldPoints = 50;
  RummyLocalVariable::PlayerCnt = 6;
  RummyLocalVariable::reset();
  EXPECT_FALSE(RummyLocalVariable::isPoolRummy);
  EXPECT_FALSE(RummyLocalVariable::isDealRummy);
  EXPECT_EQ(RummyLocalVariable::FirstFoldPoints, 20);
  EXPECT_EQ(RummyLocalVariable::LateFoldPoints, 40);
  EXPECT_EQ(RummyLocalVariable::PlayerCnt, 0);
  EXPECT_EQ(RummyLocalVariable::MaxPoints, 80);
  EXPECT_EQ(RummyLocalVariable::DeckCount, 2);
}

}  // namespace
