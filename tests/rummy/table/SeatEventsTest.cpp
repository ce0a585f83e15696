// The seats' reactions to player-level messages and the table's smaller messages.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include "rummy/net/AnimateDeclare.hpp"
#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/DropPlayer.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/UpdateFirstTurn.hpp"
#include "rummy/seats/PlayerBoxManager.hpp"

namespace Velmora::Rummy::test {
namespace {

// Feeds server messages to the table screen and checks how seats, buttons, toasts and dialogs
// respond. Most tests call deal() first, pass a record to feed(), which also runs a frame, and
// then read the screen and the table's own state. deal() lists p1, me, p2, and seats follow that
// order starting from the local player, so me has seat 0, p2 seat 1 and p1 seat 2; the fixed seat
// numbers below rest on this. Tests that need the local player's turn feed a clock for me before
// the message under test.
struct OutCase {
  const char* type;  // "drop_player" or "fold_player"
  const char* playerId;
  bool isInvalidDeclare;
  const char* toast;
};

class OutTest : public TableScreenTest, public ::testing::WithParamInterface<OutCase> {};

TEST_P(OutTest, DropsAndFoldsMarkTheirOwnSeatAndSayWhatHappened) {
  const OutCase& c = GetParam();
  deal();
  const int index = manager().GetPlayerIndex(c.playerId);
  DropPlayer out;
  out.playerId = c.playerId;
  out.isInvalidDeclare = c.isInvalidDeclare;
  out.points = 40;
  out.droppedCards = {"3S", "9D"};
  out.cardGroups = R"({"LLData":["AS","2S","3S"]}_)";
  feed(c.type, out);
  EXPECT_EQ(toasts(), (std::vector<std::string>{c.toast}));
  EXPECT_TRUE(seat(index).box->droppedObj->activeSelf());
  // The message type alone picks the flag: fold_player sets isFolded and drop_player sets
  // isDropped, not both. An invalid declaration changes the toast and the pile, but not this
  // choice.
  const bool fold = std::string(c.type) == "fold_player";
  EXPECT_EQ(seat(index).hand.isFolded, fold);
  EXPECT_EQ(seat(index).isDropped, !fold);
  // Three seats are taken, so this covers the two players who must stay unmarked.
  for (int other = 0; other < 3; ++other) {
    if (other != index) {
      EXPECT_FALSE(seat(other).hand.isFolded || seat(other).box->droppedObj->activeSelf()) << other;
    }
  }
  // A wrong show puts the finish card on the open pile.
  EXPECT_EQ(table().droppedCards.back(), c.isInvalidDeclare ? "9D" : "3S");
  if (index == 0) {
    EXPECT_FALSE(shown("Canvas/Table/Hand"));
  }
}

// The rows cross message type, own or other player, and invalid declaration: 2 x 2 x 2 = 8. With
// an invalid declaration, fold_player gives the same "dropped" wording as drop_player.
INSTANTIATE_TEST_SUITE_P(
    Messages, OutTest,
    ::testing::Values(
        OutCase{"drop_player", "me", false, "You have been dropped from this game."},
        OutCase{"drop_player", "me", true, "You have been dropped from this game due to invalid declaration."},
        OutCase{"drop_player", "p1", false, "Asha have been dropped from this game."},
        OutCase{"drop_player", "p1", true, "Asha have been dropped from this game due to invalid declaration."},
        OutCase{"fold_player", "me", false, "You have folded your cards. You are now a spectator."},
        OutCase{"fold_player", "me", true, "You have been dropped from this game due to invalid declaration."},
        OutCase{"fold_player", "p2", false, "Ravi has folded their cards."},
        OutCase{"fold_player", "p2", true, "Ravi have been dropped from this game due to invalid declaration."}));

// sentOf() counts since the start of the test, so a count that stays at 1 after the second Yes
// shows that nothing more was sent.
TEST_F(TableScreenTest, SplitRequestsAskOnlyForOtherPlayersAndAnswerOnce) {
  deal();
  SplitReward request;
  request.playerId = "me";
  feed("split_reward", request);
  EXPECT_TRUE(dialogs().empty());
  request.playerId = "p1";
  feed("split_reward", request);
  EXPECT_EQ(dialogs(),
            (std::vector<std::string>{"Asha has requested to split the prize.\nDo you want to Split Prize?"}));
  answerDialog("YesBtn");
  EXPECT_EQ(sentOf("split_reward").size(), 1u);
  request.playerId = "p2";
  feed("split_reward", request);
  answerDialog("YesBtn");
  EXPECT_EQ(sentOf("split_reward").size(), 1u);  // already asked in this game
  // A new game closes an open request and allows a new one.
  feed("split_reward", request);
  // The second table_info stands for the next game: it must remove the dialog left open above and
  // clear isSplitPrizeClicked, or the player could not split in that game.
  deal();
  tester.advance(1.0);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_FALSE(manager().isSplitPrizeClicked);
}

TEST_F(TableScreenTest, ALeaverIsMarkedAndNamedUnlessTheResultIsShown) {
  deal();
  PlayerLeft left;
  left.playerId = "p1";
  feed("player_left", left);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Asha has left game."}));
  EXPECT_TRUE(seat(2).box->droppedObj->activeSelf());
  // Lets Asha's toast run out, so that an empty list further down means Ravi's leaving raised
  // none. His seat is still marked while the result panel is up.
  tester.advance(3.0);
  manager().ResultPanel->setActive(true);
  left.playerId = "p2";
  feed("player_left", left);
  EXPECT_TRUE(toasts().empty());
  EXPECT_TRUE(seat(1).box->droppedObj->activeSelf());
}

// With isDragged set, the handler leaves the cards on screen alone and updates the data: the hand
// goes from 13 to 12 cards and 9S, last in droppedCards, becomes the open card.
TEST_F(TableScreenTest, ADraggedDiscardMovesNoCardAndStillUpdatesThePile) {
  deal();
  const CardGroups before = shownGroups();
  CardRemove removed;
  removed.playerId = "me";
  removed.Cardname = "9S";
  removed.cardpos = "0_0";
  removed.isDragged = true;
  removed.droppedCards = {"3S", "9S"};
  feed("drop_card", removed);
  tester.advance(0.5);
  EXPECT_EQ(shownGroups(), before);
  EXPECT_EQ(table().Table_PlayedCard->cardCode(), "9S");
  EXPECT_EQ(seat(0).hand.playerCards.size(), 12u);
}

// The finish message takes no card away: groups and the 13 held cards stay as they were, while
// Declare replaces Finish and Discard.
TEST_F(TableScreenTest, AnAcceptedFinishOnlySwapsTheButtons) {
  deal();
  clock("clock", "me", 25);
  FinishCards accepted;
  accepted.playerId = "me";
  accepted.Cardname = "9S";
  accepted.cardpos = "0_2";
  accepted.isGameOver_Declare = true;
  const CardGroups before = shownGroups();
  feed("finish_cards", accepted);
  tester.advance(0.5);
  EXPECT_TRUE(shown("Canvas/Table/DeclareBtn"));
  EXPECT_FALSE(shown("Canvas/Table/FinishBtn"));
  EXPECT_FALSE(shown("Canvas/Table/DiscardBtn"));
  EXPECT_EQ(shownGroups(), before);
  EXPECT_EQ(seat(0).hand.playerCards.size(), 13u);
}

TEST_F(TableScreenTest, JodiFirstTurnAndDeclarationResults) {
  deal();
  // Must be set before the clock is fed, because the button is expected as soon as the own turn
  // starts.
  seat(0).isJodiAvailable = true;
  clock("clock", "me", 25);
  EXPECT_TRUE(shown("Canvas/Table/JodiBtn"));
  EXPECT_TRUE(tester.tap("Canvas/Table/JodiBtn"));
  EXPECT_EQ(sentOf("apply_jodi").size(), 1u);
  ApplyJodi jodi;
  jodi.playerId = "me";
  feed("apply_jodi", jodi);
  EXPECT_FALSE(shown("Canvas/Table/JodiBtn"));
  EXPECT_FALSE(seat(0).isJodiAvailable);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Jodi Applied."}));

  // The deal marks players as being on their first turn, so folding costs firstFoldPoints, 20.
  // After update_first_turn the button shows lateFoldPoints, 40.
  EXPECT_EQ(tester.text("Canvas/Table/FoldBtn/Amount"), "20 POINTS");
  UpdateFirstTurn firstTurn;
  firstTurn.PlayerId = "me";
  feed("update_first_turn", firstTurn);
  EXPECT_EQ(tester.text("Canvas/Table/FoldBtn/Amount"), "40 POINTS");

  AnimateDeclare won;
  won.playerId = "p2";
  won.isWon = true;
  // The balance data has to exist before its reward can be set through the arrow on the next line.
  won.balanceData = BalanceData{};
  won.balanceData->reward = "1250.5";
  feed("animate_declare", won);
  EXPECT_TRUE(seat(1).isPlayerDeclared);
  EXPECT_TRUE(seat(1).box->isAnimating);
  EXPECT_FALSE(seat(2).box->isAnimating);
  // The expected text comes from the same formatter, so this checks that the reward string arrives
  // as the number 1250.5, not how it is abbreviated.
  EXPECT_EQ(tester.text("Canvas/Table/Pot/Amount"), ValueExtensions::ToKMBTFormat(1250.5));
}

// Needs no deal: the wait clock runs between games and names no player.
TEST_F(TableScreenTest, WaitClockCountsDownToTheNextGame) {
  clock("wait_clock", "", 7);
  EXPECT_EQ(tester.text("Canvas/Table/WaitClockText"), "Next game will start in 7 seconds...");
}

}  // namespace
}  // namespace Velmora::Rummy::test
