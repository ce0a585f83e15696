// The player without a person, on the real table screen: from a drawn winning card to a valid
// show with taps and drags only, with the hand spread over as many groups as it may hold.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include "rummy/net/MadePlay.hpp"
#include "rummy/rules/SeatHand.hpp"
#include "rummy/table/TableScreenPlayer.hpp"

namespace Velmora::Rummy::test {
namespace {

// With 8S cut, every 8 is a joker: drawing KS completes AH 2H 3H, 4D 5D 6D, 9C 9H 9S and
// JS QS KS 8C, and 7C goes to the finish slot.
const std::vector<std::string> kNearlyDone = {"AH", "2H", "3H", "4D", "5D", "6D", "9C",
                                              "9H", "9S", "JS", "QS", "8C", "7C"};

class TableScreenPlayerTest : public TableScreenTest {
 protected:
  // Moves until `done`, a frame between the decisions; false after `frames` frames.
  bool playUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) {
      (void)player.move(*tester.world().find("RoomManager")->getComponent<RoomManager>());
      tester.frames(1);
    }
    return done();
  }
  // The points a sent grouping would score (0: a valid show).
  static int pointsOf(const boost::json::object& message, const DealJokers& jokers) {
    SeatHand hand;
    hand.playerCardGroup = *convertStringtoLL(std::string(message.at("cardGroups").as_string()));
    CalculatePlayerPoints(hand, jokers);
    return GetTotalPoints(hand);
  }

  TableScreenPlayer player{tester.pointer(), [this] { tester.frames(1); }};
};

TEST_F(TableScreenPlayerTest, DrawsFinishesAndDeclaresAValidShowThroughTheScreen) {
  deal(kNearlyDone);
  // A hand spread over every group it may hold: the melds only fit once it is gathered.
  for (const char* code : {"AH", "4D", "9C"}) {
    tapCard(cardShowing(code));
    ASSERT_TRUE(tester.tap("Canvas/Table/GroupBtn"));
    tester.advance(0.5);
  }
  clock("clock", "me", 25);
  ASSERT_TRUE(playUntil([&] { return !sentOf("draw_card").empty(); })) << "no tap on the deck";
  MadePlay drawn;
  drawn.playerId = "me";
  drawn.CardFromDeck = "KS";
  drawn.isDrawFromDeck = true;
  drawn.droppedCards = {"3S"};
  feed("draw_card", drawn);
  tester.advance(1.0);
  ASSERT_EQ(table().cardGroups().size(), static_cast<std::size_t>(table().cardGroupLimit));

  ASSERT_TRUE(playUntil([&] { return !sentOf("finish_cards").empty(); }))
      << "moves: " << ::testing::PrintToString(player.moves());
  const auto finish = sentOf("finish_cards").front();
  EXPECT_EQ(finish.at("Cardname").as_string(), "7C");
  EXPECT_EQ(pointsOf(finish, table().jokers), 0) << finish.at("cardGroups").as_string();
  EXPECT_TRUE(sentOf("drop_card").empty());

  clock("finish_clock", "me", 20);
  ASSERT_TRUE(playUntil([&] { return !sentOf("declare_cards").empty(); }))
      << "moves: " << ::testing::PrintToString(player.moves());
  const auto declare = sentOf("declare_cards").front();
  EXPECT_EQ(pointsOf(declare, table().jokers), 0) << declare.at("cardGroups").as_string();
  for (const std::string& move : player.moves()) EXPECT_EQ(move.find("failed"), std::string::npos) << move;
}

TEST_F(TableScreenPlayerTest, DoesNothingOutOfTurnOrWhileADialogCoversTheTable) {
  deal(kNearlyDone);
  clock("clock", "p1", 25);
  EXPECT_FALSE(playUntil([&] { return !player.moves().empty(); }, 30));
  clock("clock", "me", 25);
  tester.pressBack();  // the leave question covers the table
  tester.advance(0.5);
  ASSERT_EQ(dialogs().size(), 1u);
  EXPECT_FALSE(playUntil([&] { return !player.moves().empty(); }, 30));
  EXPECT_TRUE(sentOf("draw_card").empty());
  answerDialog("NoBtn");
  tester.advance(1.0);
  EXPECT_TRUE(playUntil([&] { return !sentOf("draw_card").empty(); }));
}

}  // namespace
}  // namespace Velmora::Rummy::test
