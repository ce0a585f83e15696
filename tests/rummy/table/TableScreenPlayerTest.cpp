// The player without a person, on the real table screen: from a drawn winning card to a valid
// show with taps and drags only, with the hand spread over as many groups as it may hold.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include "rummy/rules/SeatHand.hpp"
#include "rummy/autoplay/TableScreenPlayer.hpp"

namespace Velmora::Rummy::test {
namespace {

// With 8S cut, every 8 is a joker: drawing KS completes AH 2H 3H, 4D 5D 6D, 9C 9H 9S and
// JS QS KS 8C, and 7C goes to the finish slot.
const std::vector<std::string> kNearlyDone = {"AH", "2H", "3H", "4D", "5D", "6D", "9C",
                                              "9H", "9S", "JS", "QS", "8C", "7C"};

class TableScreenPlayerTest : public TableScreenTest {
 protected:
  // Frames while the player plays until `done`; false after `frames` frames.
  bool playUntil(const std::function<bool()>& done, int frames = 600) {
    for (int i = 0; i < frames && !done(); ++i) tester.frames(1);
    return done();
  }
  [[nodiscard]] const std::vector<std::string>& moves() const { return player->moves(); }
  // The player plays while this is on (the test sets the table up with it off).
  void playing(bool on) { player->gameObject().setActive(on); }
  // The points a sent grouping would score (0: a valid show).
  static int pointsOf(const boost::json::object& message, const DealJokers& jokers) {
    SeatHand hand;
    hand.playerCardGroup = *convertStringtoLL(std::string(message.at("cardGroups").as_string()));
    CalculatePlayerPoints(hand, jokers);
    return GetTotalPoints(hand);
  }

  TableScreenPlayer* player = [this] {
    auto& object = tester.world().createObject("TablePlayer");
    auto& made = object.addComponent<TableScreenPlayer>(tester.pointer());
    object.setActive(false);
    return &made;
  }();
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
  playing(true);
  ASSERT_TRUE(playUntil([&] { return !sentOf("draw_card").empty(); })) << "no tap on the deck";
  playing(false);
  feedOwnDrawFromDeck("KS");
  ASSERT_EQ(table().cardGroups().size(), static_cast<std::size_t>(table().cardGroupLimit));
  playing(true);

  ASSERT_TRUE(playUntil([&] { return !sentOf("finish_cards").empty(); }))
      << "moves: " << ::testing::PrintToString(moves());
  const auto finish = sentOf("finish_cards").front();
  EXPECT_EQ(finish.at("Cardname").as_string(), "7C");
  EXPECT_EQ(pointsOf(finish, table().jokers), 0) << finish.at("cardGroups").as_string();
  EXPECT_TRUE(sentOf("drop_card").empty());

  clock("finish_clock", "me", 20);
  ASSERT_TRUE(playUntil([&] { return !sentOf("declare_cards").empty(); }))
      << "moves: " << ::testing::PrintToString(moves());
  const auto declare = sentOf("declare_cards").front();
  EXPECT_EQ(pointsOf(declare, table().jokers), 0) << declare.at("cardGroups").as_string();
  for (const std::string& move : moves()) EXPECT_EQ(move.find("failed"), std::string::npos) << move;
}

TEST_F(TableScreenPlayerTest, DoesNothingOutOfTurnOrWhileADialogCoversTheTable) {
  deal(kNearlyDone);
  playing(true);
  clock("clock", "p1", 25);
  EXPECT_FALSE(playUntil([&] { return !moves().empty(); }, 30));
  playing(false);
  clock("clock", "me", 25);
  tester.pressBack();  // the leave question covers the table
  tester.advance(0.5);
  ASSERT_EQ(dialogs().size(), 1u);
  playing(true);
  EXPECT_FALSE(playUntil([&] { return !moves().empty(); }, 30));
  EXPECT_TRUE(sentOf("draw_card").empty());
  answerDialog("NoBtn");
  tester.advance(1.0);
  EXPECT_TRUE(playUntil([&] { return !sentOf("draw_card").empty(); }));
}

}  // namespace
}  // namespace Velmora::Rummy::test
