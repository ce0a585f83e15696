// Turn actions: what each permission flag allows, the messages they send, and the drags
// onto the open pile and the finish slot.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include "rummy/net/CardRemove.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/MadePlay.hpp"

namespace Velmora::Rummy::test {
namespace {

// Drives one table screen through server-style messages and checks three things after each step:
// the permission flags, the visible controls and the messages sent. A clock tick opens or closes
// the local player's actions, a tap or drag spends them, and a fed reply then changes the hand.
// Order matters throughout: the deal comes first, then a tick for "me", then the draw, because
// discarding and finishing open up only after drawing.
class TurnTest : public TableScreenTest {
 protected:
  // The local player's turn, after the deal; `draw` takes the closed deck's KD as well.
  void ownTurn(bool draw) {
    deal();
    clock("clock", "me", 25);
    // Stopping here leaves thirteen cards and the draw still open, the state needed to test what
    // is refused before drawing.
    if (!draw) return;
    EXPECT_TRUE(tester.tap("Canvas/Table/Deck"));
    MadePlay drawn;
    drawn.playerId = "me";
    drawn.CardFromDeck = "KD";
    drawn.isDrawFromDeck = true;
    drawn.droppedCards = {"3S"};
    // The tap only sends the request. KD joins the hand when this reply is handled, so the feed
    // has to follow the tap.
    feed("draw_card", drawn);
    tester.advance(1.0);
  }
  // Collects the visible buttons in the order of the list below. Callers compare whole vectors, so
  // an expected list must keep that order, and an unexpected extra button fails the test as surely
  // as a missing one.
  [[nodiscard]] std::vector<std::string> shownButtons() const {
    std::vector<std::string> names;
    for (const char* name : {"GroupBtn", "DiscardBtn", "FinishBtn", "DeclareBtn", "FoldBtn", "JodiBtn"}) {
      if (shown(std::string("Canvas/Table/") + name)) names.emplace_back(name);
    }
    return names;
  }
  tp::engine::Vec2 pileDrop() const { return dropPointFor(centreOf("Canvas/Table/OpenPile")); }
  tp::engine::Vec2 finishDrop() const { return dropPointFor(centreOf("Canvas/Table/FinishSlot")); }
};

TEST_F(TurnTest, FlagsFollowTheClocksAndGateTheButtons) {
  deal();
  // Set before the first tick to show that availability alone is not enough: JodiBtn stays hidden
  // during p1's turn and appears only on the local player's turn before the draw.
  seat(0).isJodiAvailable = true;
  clock("clock", "p1", 25);
  EXPECT_EQ(shownButtons(), (std::vector<std::string>{"FoldBtn"}));
  EXPECT_EQ(tester.text("Canvas/Table/TurnText"), "Player p1's Turn");

  clock("clock", "me", 25);
  EXPECT_TRUE(table().CanPlay && table().CanDraw && !table().CanDiscard);
  EXPECT_EQ(shownButtons(), (std::vector<std::string>{"FoldBtn", "JodiBtn"}));
  EXPECT_EQ(tester.text("Canvas/Table/TurnText"), "Your Turn");
  EXPECT_TRUE(shown("Canvas/Table/Deck/Border"));

  // No draw_card reply is fed here, so the switch from drawing to discarding must happen locally,
  // as soon as the deck is chosen.
  table().OnDeckSelect();
  EXPECT_TRUE(table().CanDiscard && !table().CanDraw);
  EXPECT_EQ(shownButtons(), (std::vector<std::string>{"DiscardBtn", "FinishBtn"}));
  EXPECT_FALSE(shown("Canvas/Table/Deck/Border"));

  // The clock's last second ends every action.
  clock("clock", "me", 1);
  EXPECT_FALSE(table().CanPlay || table().CanDraw || table().CanDiscard);
  EXPECT_EQ(shownButtons(), (std::vector<std::string>{"FoldBtn"}));

  clock("finish_clock", "me", 20);
  EXPECT_TRUE(table().CanDeclare);
  EXPECT_EQ(shownButtons(), (std::vector<std::string>{"DeclareBtn"}));
  EXPECT_EQ(tester.text("Canvas/Table/TurnText"), "Declare Your Cards");
  // A second tick of the same turn changes only the seconds and the ring.
  clock("clock", "p2", 20, 40);
  // Read between the two ticks, so it proves that the first tick of another player's turn already
  // withdraws the declare permission.
  const bool declare = table().CanDeclare;
  clock("clock", "p2", 10, 40);
  EXPECT_EQ(declare, false);
  // The ring shows the remaining share of the turn: 10 of 40 seconds gives 0.25.
  EXPECT_FLOAT_EQ(seat(1).Clock->fillAmount(), 0.25f);
}

TEST_F(TurnTest, DrawingSendsTheGroupsAndOnlyWhileTheDrawIsAllowed) {
  deal();
  // The tap reports true because it lands on the deck; the refusal shows only in the absence of a
  // message.
  EXPECT_TRUE(tester.tap("Canvas/Table/Deck"));
  EXPECT_TRUE(sentOf("draw_card").empty());  // not this player's turn
  clock("clock", "me", 25);
  EXPECT_TRUE(tester.tap("Canvas/Table/Deck"));
  const auto draws = sentOf("draw_card");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_TRUE(draws[0].at("isDrawFromDeck").as_bool());
  // The request goes out while the hand still holds thirteen cards, so is14 is false until the
  // drawn card arrives.
  EXPECT_FALSE(draws[0].at("is14").as_bool());
  EXPECT_EQ(draws[0].at("cardGroups").as_string(), convertLLtoString(shownGroups()));
  EXPECT_TRUE(tester.tap("Canvas/Table/Deck"));
  EXPECT_EQ(sentOf("draw_card").size(), 1u);  // one draw a turn
}

TEST_F(TurnTest, TheOpenPileRefusesAJokerOnTopButTheDeckStillDraws) {
  deal();
  table().droppedCards = {"3S", "8H"};  // every eight is wild in this deal
  table().updateDroppedCards();
  clock("clock", "me", 25);
  table().OnPlayedCardSelect();
  EXPECT_TRUE(sentOf("draw_card").empty());
  // The refused pile tap must not use up the turn's draw; if it did, no message would follow here.
  table().OnDeckSelect();
  EXPECT_EQ(sentOf("draw_card").size(), 1u);
}

TEST_F(TurnTest, ATapOnTheOpenPileDrawsItsTopCardWhateverCardLiesThere) {
  deal();
  clock("clock", "me", 25);
  ASSERT_TRUE(tester.tap("Canvas/Table/OpenPile"));
  const auto draws = sentOf("draw_card");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FALSE(draws[0].at("isDrawFromDeck").as_bool());
  // A later discard puts another face on the pile; the pile still takes the tap.
  table().droppedCards = {"3S", "5C"};
  table().updateDroppedCards();
  EXPECT_TRUE(tester.isActive("Canvas/Table/OpenPile"));
  // The draw is already spent, so this checks only that the tap still lands on the pile.
  EXPECT_TRUE(tester.tap("Canvas/Table/OpenPile"));
}

TEST_F(TurnTest, DrawnCardArrivesAsANewGroupAndItsPositionGoesWithTheNextUpdate) {
  ownTurn(true);
  EXPECT_EQ(shownGroups().back(), (CardGroup{"KD"}));
  EXPECT_EQ(seat(0).hand.playerCards.size(), 14u);
  const auto updates = sentOf("update_card_group");
  ASSERT_FALSE(updates.empty());
  EXPECT_TRUE(updates.back().at("is14").as_bool());
  // The position reads as index in the group, then index of the group: KD is card 0 of group 4,
  // the fifth group, after the four dealt ones.
  EXPECT_EQ(updates.back().at("cardpos").as_string(), "0_4");
}

TEST_F(TurnTest, DiscardButtonNeedsExactlyOneSelectedCard) {
  ownTurn(true);
  tapCard(cardShowing("KD"));
  tapCard(cardShowing("9S"));
  EXPECT_TRUE(tester.tap("Canvas/Table/DiscardBtn"));
  tester.advance(0.5);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"More than One Card Selected to Drop."}));
  EXPECT_TRUE(sentOf("drop_card").empty());
  // A second tap on 9S deselects it, leaving KD as the single selected card.
  tapCard(cardShowing("9S"));
  EXPECT_TRUE(tester.tap("Canvas/Table/DiscardBtn"));
  tester.advance(0.5);
  const auto drops = sentOf("drop_card");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].at("Cardname").as_string(), "KD");
  EXPECT_EQ(drops[0].at("cardpos").as_string(), "0_4");
  EXPECT_FALSE(drops[0].at("isDragged").as_bool());
  // Both flags fall when the discard is sent, before the server confirms it, so a second discard
  // cannot follow in between.
  EXPECT_FALSE(table().CanPlay || table().CanDiscard);

  // The server's confirmation takes the card out of the hand.
  CardRemove removed;
  removed.playerId = "me";
  removed.Cardname = "KD";
  removed.cardpos = "0_4";
  removed.droppedCards = {"3S", "KD"};
  feed("drop_card", removed);
  tester.advance(1.5);
  EXPECT_EQ(seat(0).hand.playerCards.size(), 13u);
  // KD was alone in its group, so removing it takes the group away too: five groups become four.
  EXPECT_EQ(shownGroups().size(), 4u);
  EXPECT_EQ(table().Table_PlayedCard->cardCode(), "KD");
  EXPECT_FALSE(sentOf("update_card_group").back().at("is14").as_bool());
}

TEST_F(TurnTest, DragOntoTheOpenPileDiscardsOnlyWhileDiscardingIsAllowed) {
  ownTurn(false);
  // Before drawing: the drop snaps the card back to the end of its row; the grouping is
  // unchanged, so nothing at all goes out.
  const CardGroups before = shownGroups();
  // Counts messages of every type, so a stray group update would fail the check as well as a
  // discard.
  const std::size_t sentBefore = sent.size();
  dragCard(cardShowing("AH"), pileDrop());
  tester.advance(0.5);
  EXPECT_EQ(shownGroups(), before);
  EXPECT_EQ(sent.size(), sentBefore);
  dragCard(cardShowing("AH"), finishDrop());  // the finish slot likewise
  tester.advance(0.5);
  EXPECT_EQ(shownGroups(), before);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(sent.size(), sentBefore);

  // The draw is repeated by hand because ownTurn(true) would deal again, and the groups in
  // `before` must stay comparable.
  EXPECT_TRUE(tester.tap("Canvas/Table/Deck"));
  MadePlay drawn;
  drawn.playerId = "me";
  drawn.CardFromDeck = "KD";
  drawn.isDrawFromDeck = true;
  drawn.droppedCards = {"3S"};
  feed("draw_card", drawn);
  tester.advance(1.0);
  dragCard(cardShowing("KD"), pileDrop());
  tester.advance(0.5);
  const auto drops = sentOf("drop_card");
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].at("Cardname").as_string(), "KD");
  EXPECT_TRUE(drops[0].at("isDragged").as_bool());
  EXPECT_EQ(drops[0].at("cardGroups").as_string(), convertLLtoString(before));  // the card is out
  // No drop_card reply has been fed, so the pile shows the discarded card straight away.
  EXPECT_EQ(table().Table_PlayedCard->cardCode(), "KD");
}

TEST_F(TurnTest, DragOntoTheFinishSlotAsksAndNoPutsTheCardBack) {
  ownTurn(true);
  dragCard(cardShowing("9S"), finishDrop());
  EXPECT_EQ(dialogs(), (std::vector<std::string>{"Do you want to finish?"}));
  answerDialog("NoBtn");
  tester.advance(0.5);
  EXPECT_TRUE(sentOf("finish_cards").empty());
  // Answering No returns 9S to the end of its own group, not to the group of the drawn card.
  EXPECT_EQ(shownGroups()[2], (CardGroup{"QS", "KS", "9S"}));
  // The held card must be released too, so that the second drag starts from a clean state.
  EXPECT_FALSE(table().dragDropCard);

  dragCard(cardShowing("9S"), finishDrop());
  answerDialog("YesBtn");
  tester.advance(0.5);
  const auto finishes = sentOf("finish_cards");
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(finishes[0].at("Cardname").as_string(), "9S");
  EXPECT_TRUE(finishes[0].at("isDragged").as_bool());
  EXPECT_FALSE(finishes[0].at("isGameOver_Declare").as_bool());
}

TEST_F(TurnTest, DeclareSendsOnceAndHidesTheHand) {
  ownTurn(true);
  clock("finish_clock", "me", 20);
  EXPECT_TRUE(tester.tap("Canvas/Table/DeclareBtn"));
  ASSERT_EQ(sentOf("declare_cards").size(), 1u);
  EXPECT_FALSE(shown("Canvas/Table/Hand"));
  // Calling the handler directly bypasses the button, so the handler itself has to refuse a second
  // declaration.
  table().OnClickDeclareCards();
  EXPECT_EQ(sentOf("declare_cards").size(), 1u);
}

TEST_F(TurnTest, AutoDropFoldsAtTheNextTurnWithThirteenCards) {
  deal();
  clock("clock", "p1", 25);
  // Out of turn the button is the auto-drop switch, and its box is ticked exactly while the
  // switch is on.
  EXPECT_TRUE(shown("Canvas/Table/FoldBtn/Checkbox"));
  EXPECT_FALSE(shown("Canvas/Table/FoldBtn/Checkbox/Tick"));
  EXPECT_TRUE(tester.tap("Canvas/Table/FoldBtn"));
  EXPECT_TRUE(table().autodrop);
  EXPECT_TRUE(shown("Canvas/Table/FoldBtn/Checkbox/Tick"));
  EXPECT_EQ(tester.text("Canvas/Table/FoldBtn/Amount"), "20 POINTS");
  // The player's own tick triggers the fold with no further tap, since the switch was set during
  // p1's turn.
  clock("clock", "me", 25);
  const auto folds = sentOf("fold_player");
  ASSERT_EQ(folds.size(), 1u);
  EXPECT_EQ(folds[0].at("points").as_int64(), seat(0).GetTotalPoints());
  EXPECT_FALSE(shown("Canvas/Table/Hand"));
}

TEST_F(TurnTest, InactivityStopsTheTurnAndTheGroupUpdates) {
  ownTurn(false);
  clock("inactive_clock", "me", 9);
  EXPECT_FALSE(table().CanPlay || table().CanDraw);
  EXPECT_TRUE(shown("Canvas/InactiveDialog"));
  EXPECT_EQ(tester.text("Canvas/InactiveDialog/Text"), "You missed your turn.\nAre you there?\n\n9");
  // Taken after the inactivity tick, so the comparison covers only the explicit updateCardGroup
  // call; the half second that follows gives a delayed send time to show up.
  const std::size_t updates = sentOf("update_card_group").size();
  table().updateCardGroup();
  tester.advance(0.5);
  EXPECT_EQ(sentOf("update_card_group").size(), updates);
  // A tap on the dialog says the player is back.
  EXPECT_TRUE(tester.tap("Canvas/InactiveDialog"));
  EXPECT_EQ(sentOf("board_update").size(), 1u);
}

}  // namespace
}  // namespace Velmora::Rummy::test
