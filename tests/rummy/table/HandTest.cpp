// The hand: taps, the group and add buttons, drags between groups, and the read-back that
// keeps seat 0's groups, the labels, the points and the server in step with the screen.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include <random>

namespace Velmora::Rummy::test {
namespace {

// What the rules module says about the groups on screen.
struct RulesView {
  std::vector<std::string> labels;
  int total = 0;
};
RulesView rulesFor(const CardGroups& groups, const std::vector<std::string>& held, const DealJokers& jokers) {
  SeatHand seat;
  seat.playerCards = held;
  seat.playerCardGroup = groups;
  CalculatePlayerPoints(seat, jokers);
  return {GetCardgroupStatus(seat), GetTotalPoints(seat)};
}

class HandTest : public TableScreenTest {
 protected:
  void expectLabelsAndPointsFromRules() {
    const CardGroups groups = shownGroups();
    EXPECT_EQ(seat(0).hand.playerCardGroup, groups);
    const RulesView rules = rulesFor(groups, seat(0).hand.playerCards, table().jokers);
    const auto widgets = table().cardGroups();
    ASSERT_EQ(widgets.size(), rules.labels.size());
    for (std::size_t i = 0; i < widgets.size(); ++i) EXPECT_EQ(widgets[i]->HolderLabel->text, rules.labels[i]) << i;
    EXPECT_EQ(tester.text("Canvas/Table/PointsText"), std::to_string(rules.total));
    const auto updates = sentOf("update_card_group");
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back().at("cardGroups").as_string(), convertLLtoString(groups));
  }
};

TEST_F(HandTest, GroupButtonMakesANewGroupOfTheSelectionInTapOrder) {
  deal();
  tapCard(cardShowing("KS"));
  tapCard(cardShowing("AH"));
  EXPECT_TRUE(shown("Canvas/Table/GroupBtn"));
  EXPECT_TRUE(tester.tap("Canvas/Table/GroupBtn"));
  tester.advance(0.5);
  EXPECT_EQ(shownGroups(),
            (CardGroups{{"2H", "3H", "9H"}, {"5D", "6D", "7D"}, {"9S", "QS"}, {"4C", "7C", "9C"}, {"KS", "AH"}}));
  EXPECT_TRUE(table().selectedCards.empty());
  EXPECT_FALSE(shown("Canvas/Table/GroupBtn"));
  expectLabelsAndPointsFromRules();
}

TEST_F(HandTest, SixGroupsAreTheLimitAndAnEmptySelectionIsRefused) {
  deal();
  EXPECT_FALSE(shown("Canvas/Table/GroupBtn"));
  table().OnClickGroupCards();
  EXPECT_EQ(toasts(), (std::vector<std::string>{"No cards selected"}));
  for (const char* code : {"9S", "4C"}) {
    tapCard(cardShowing(code));
    table().OnClickGroupCards();
    tester.advance(0.5);
  }
  ASSERT_EQ(table().cardGroups().size(), 6u);
  const CardGroups before = shownGroups();
  tapCard(cardShowing("AH"));
  table().OnClickGroupCards();
  tester.advance(0.5);
  EXPECT_EQ(shownGroups(), before);
  EXPECT_TRUE(table().selectedCards.empty());
  EXPECT_EQ(toasts().back(), "Cannot create more than 6 groups");
}

TEST_F(HandTest, AddButtonShowsOnOtherGroupsAndMovesTheSelectionThere) {
  deal();
  tapCard(cardShowing("9H"));
  tester.frames(1);
  const auto groups = table().cardGroups();
  EXPECT_FALSE(groups[0]->AddBtn->activeSelf());  // the card's own group
  EXPECT_TRUE(groups[2]->AddBtn->activeSelf());
  groups[2]->OnClickAddBtn();
  tester.advance(0.5);
  EXPECT_EQ(shownGroups(),
            (CardGroups{{"2H", "3H", "AH"}, {"5D", "6D", "7D"}, {"9S", "QS", "KS", "9H"}, {"4C", "7C", "9C"}}));
  expectLabelsAndPointsFromRules();
}

TEST_F(HandTest, DraggingOntoAnotherCardInsertsBesideItAndEmptyGroupsGo) {
  deal();
  // Move 9S from the spades onto the right part of 9C: just after it.
  dragCard(cardShowing("9S"), [&] { return dropPointFor(areaOf(cardShowing("9C"), 1)); });
  tester.advance(0.5);
  EXPECT_EQ(shownGroups(),
            (CardGroups{{"2H", "3H", "9H", "AH"}, {"5D", "6D", "7D"}, {"QS", "KS"}, {"4C", "7C", "9C", "9S"}}));
  expectLabelsAndPointsFromRules();

  // Empty the spades group by dragging both its cards before 5D: the group goes and the
  // groups stay packed, each 30 units after the one before.
  for (const char* code : {"QS", "KS"}) {
    dragCard(cardShowing(code), [&] { return dropPointFor(areaOf(cardShowing("5D"), 0)); });
    tester.advance(0.5);
  }
  const auto groups = table().cardGroups();
  ASSERT_EQ(groups.size(), 3u);
  for (std::size_t i = 1; i < groups.size(); ++i) {
    const auto& left = groups[i - 1]->transform();
    EXPECT_EQ(groups[i]->transform().anchoredPosition.x, left.anchoredPosition.x + left.sizeDelta.x + 30.0f) << i;
  }
  EXPECT_EQ(groups[1]->transform().sizeDelta.x, 140.0f + 80.0f * 4);
  EXPECT_EQ(shownGroups()[1], (CardGroup{"QS", "KS", "5D", "6D", "7D"}));
  expectLabelsAndPointsFromRules();
}

TEST_F(HandTest, DroppingOnTheNewGroupPlaceholderMakesAOneCardGroup) {
  deal();
  CardManager& moving = cardShowing("AH");
  const tp::engine::Vec2 start = moving.transform().position();
  auto& pointer = tester.pointer();
  pointer.down(start);
  pointer.move({start.x, start.y + 40.0f});
  tester.frames(3);  // the empty group made at the drag start is now on screen
  const auto groups = table().cardGroups();
  ASSERT_EQ(groups.size(), 5u);
  const tp::engine::Vec2 holder = groups.back()->Placeholder->transform().position();
  pointer.move(dropPointFor(holder));
  tester.frames(1);
  pointer.up(dropPointFor(holder));
  tester.advance(0.5);
  EXPECT_EQ(shownGroups().back(), (CardGroup{"AH"}));
  EXPECT_EQ(shownGroups().size(), 5u);
  expectLabelsAndPointsFromRules();
}

TEST_F(HandTest, AfterEveryChangeTheLabelsPointsAndServerFollowTheScreen) {
  // A seeded walk of drags onto other cards and regroupings with the group button.
  deal({"AH", "2H", "3H", "4H", "JJ", "8D", "8C", "8H", "5S", "6S", "7S", "KD", "QC"});
  std::mt19937 random(7);
  for (int step = 0; step < 24; ++step) {
    const CardGroups groups = shownGroups();
    std::vector<std::string> cards;
    for (const auto& group : groups) cards.insert(cards.end(), group.begin(), group.end());
    const std::string& moving = cards[random() % cards.size()];
    const std::string& target = cards[random() % cards.size()];
    if (step % 4 == 3 || moving == target) {
      tapCard(cardShowing(moving));
      tapCard(cardShowing(target));
      table().OnClickGroupCards();
    } else {
      const std::size_t area = random() % 2;
      dragCard(cardShowing(moving), [&] { return dropPointFor(areaOf(cardShowing(target), area)); });
    }
    tester.advance(0.5);
    ASSERT_EQ(seat(0).hand.playerCards.size(), 13u);
    ASSERT_LE(table().cardGroups().size(), 6u) << "step " << step;
    expectLabelsAndPointsFromRules();
    if (HasFailure()) FAIL() << "step " << step;
  }
  EXPECT_GT(sentOf("update_card_group").size(), 15u);  // the walk did regroup the hand
}

TEST_F(HandTest, ACardLiftedWhileANewDealArrivesLeavesNothingBehind) {
  deal();
  CardManager& lifted = cardShowing("AH");
  const tp::engine::Vec2 start = lifted.transform().position();
  tester.pointer().down(start);
  tester.pointer().move({start.x, start.y + 60.0f});
  tester.frames(2);
  deal();  // the next deal replaces the hand under the finger
  tester.pointer().up({start.x, start.y + 60.0f});
  tester.advance(1.0);
  std::size_t cardsOnCanvas = 0;
  tp::engine::GameObject* canvas = tester.world().find("Canvas");
  for (std::size_t i = 0; i < canvas->childCount(); ++i) {
    if (canvas->child(i).getComponent<CardManager>() != nullptr && !canvas->child(i).destroyPending()) ++cardsOnCanvas;
  }
  EXPECT_EQ(cardsOnCanvas, 0u);
  std::size_t shownCards = 0;
  for (const auto& group : shownGroups()) shownCards += group.size();
  EXPECT_EQ(shownCards, 13u);  // the old deal's card did not join the new hand
  EXPECT_EQ(seat(0).hand.playerCardGroup, shownGroups());
  EXPECT_FALSE(OnDragObjectHandler::isDragging);
}

TEST_F(HandTest, DroppingOnTheTableReturnsTheCardAndSendsNothing) {
  deal();
  const CardGroups before = shownGroups();
  dragCard(cardShowing("5D"), {-700.0f + 960.0f, 540.0f + 100.0f});
  tester.advance(0.5);
  CardGroups expected = before;
  expected[1] = {"6D", "7D", "5D"};  // back at the end of its own row
  EXPECT_EQ(shownGroups(), expected);
  EXPECT_TRUE(sentOf("drop_card").empty());
}

}  // namespace
}  // namespace Velmora::Rummy::test
