// The table session: seating, clocks, faults that make it ask for the table again, the
// rebuild after a reconnection, and leaving.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include "rummy/net/CardRemove.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/rules/SortCards.hpp"
#include "rummy/net/TableUpdate.hpp"

namespace Velmora::Rummy::test {
namespace {

// Checks the life of a table session by comparing the messages the table sends with the state it
// shows. The fixture has already loaded the screen, so the opening requests are in the sent list
// before a test body starts. From there a test feeds table_info for a new deal or board_update for
// a full state, and a message that does not fit makes the table send board_update itself as a
// request. The sent list is never emptied, so tests compare totals or differences between counts.
// Leaving ends in the closeTable callback, which the fixture counts in closed.
TEST_F(TableScreenTest, StartAsksForTheTableSendsThePlayerAndPingsEveryTwoSeconds) {
  ASSERT_EQ(sentOf("table_info").size(), 1u);
  EXPECT_EQ(sentOf("table_info")[0].at("playerId").as_string(), "me");
  // Two different ids are in play: table_info carries LocalVariable's serverID, me, while
  // update_player_info carries LocalPlayer's user id, user-1.
  const auto info = sentOf("update_player_info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].at("playerId").as_string(), "user-1");
  // Counted first because loading may already have sent some; 6 seconds at one every 2 seconds
  // then adds exactly 3.
  const std::size_t pings = sentOf("player_connected").size();
  tester.advance(6.0);
  EXPECT_EQ(sentOf("player_connected").size(), pings + 3);
  // No table state has been fed yet, so the loading screen must still be up.
  EXPECT_TRUE(shown("Canvas/LoadingScreen"));
}

// A roundIndex of 0 means no game is running: even the two listed players get no seat, and the
// waiting screen shows instead.
TEST_F(TableScreenTest, WaitingTableLeavesEverySeatEmpty) {
  TableInfo info;
  info.roundIndex = 0;
  info.players = {player("me", "Me"), player("p1", "Asha")};
  feed("table_info", info);
  EXPECT_TRUE(shown("Canvas/WaitingScreen"));
  EXPECT_EQ(tester.text("Canvas/WaitingScreen/Text"), "Waiting for Players...");
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(seat(i).PlayerToken.empty()) << i;
  // No deal to sort: a board update now is applied at once.
  EXPECT_FALSE(table().isSorting);
}

struct SeatingCase {
  std::vector<std::string> ids;     // server order
  std::vector<std::string> bySeat;  // seat 0..5 expected tokens ("" empty)
  std::map<int, int> boxAtHomeOf;   // seat -> seat whose home position its box takes
};

// Gives each SeatingCase row its own fresh table screen.
class SeatingTest : public TableScreenTest, public ::testing::WithParamInterface<SeatingCase> {};

// Seats are filled by walking the server's list from the player after me and wrapping at its end.
// For a, b, me, c, d that gives me, c, d, a, b and leaves seat 5 empty.
TEST_P(SeatingTest, LocalPlayerSitsAtSeatZeroAndOthersFollowInServerOrder) {
  const SeatingCase& c = GetParam();
  TableInfo info;
  info.roundIndex = 1;
  for (const auto& id : c.ids)
    info.players.push_back(player(id, "n-" + id, id == "me" ? kHand13 : std::vector<std::string>{}));
  feed("table_info", info);
  for (int s = 0; s < 6; ++s) EXPECT_EQ(seat(s).PlayerToken, c.bySeat[s]) << "seat " << s;
  // Only the boxes a row names are checked. Each must sit exactly on the home position of the
  // given seat, which may be its own.
  for (const auto& [s, home] : c.boxAtHomeOf) {
    const auto at = seat(s).box->transform().anchoredPosition;
    EXPECT_EQ(at.x, seat(home).defaultPos.x) << "seat " << s;
    EXPECT_EQ(at.y, seat(home).defaultPos.y) << "seat " << s;
  }
}

// With three players the boxes spread out too: seat 1's box goes to seat 2's home and seat 2's box
// to seat 4's.
INSTANTIATE_TEST_SUITE_P(Tables, SeatingTest,
                         ::testing::Values(
                             // Two players sit opposite each other: the opponent's box moves to seat 3's place.
                             SeatingCase{{"p1", "me"}, {"me", "p1", "", "", "", ""}, {{1, 3}}},
                             SeatingCase{{"p1", "me", "p2"}, {"me", "p2", "p1", "", "", ""}, {{1, 2}, {2, 4}}},
                             // Five players: no box moves.
                             SeatingCase{{"a", "b", "me", "c", "d"}, {"me", "c", "d", "a", "b", ""}, {{1, 1}, {4, 4}}},
                             // The local player is not at the table: seat 0 stays empty.
                             SeatingCase{{"a", "b"}, {"", "a", "b", "", "", ""}, {}}));

// The 13 cards are split by suit and ordered by rank with the ace high, so the hearts become 2H 3H
// 9H AH even though AH 2H 3H would make a run.
TEST_F(TableScreenTest, DealSortsTheHandBySuitAndShowsTheRulesLabels) {
  deal();
  EXPECT_EQ(shownGroups(),
            (CardGroups{{"2H", "3H", "9H", "AH"}, {"5D", "6D", "7D"}, {"9S", "QS", "KS"}, {"4C", "7C", "9C"}}));
  EXPECT_FALSE(table().isSorting);
  // The expected labels and points come from running the rules directly on the groups shown, so
  // the test follows the rules code instead of fixing their values here.
  SeatHand rules;
  rules.playerCards = kHand13;
  rules.playerCardGroup = shownGroups();
  CalculatePlayerPoints(rules, table().jokers);
  const auto labels = GetCardgroupStatus(rules);
  const auto groups = table().cardGroups();
  ASSERT_EQ(groups.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(groups[i]->HolderLabel->text, labels[i]) << i;
  EXPECT_EQ(tester.text("Canvas/Table/PointsText"), std::to_string(GetTotalPoints(rules)));
  // The label joins the room name and gameHistoryId without a separator: room7 and 4 give #room74.
  EXPECT_EQ(tester.text("Canvas/Table/RoomLabel"), "#room74");
}

TEST_F(TableScreenTest, EachSeatReactsOnlyToItsOwnPlayersMessages) {
  deal();
  MadePlay draw;
  draw.playerId = "p2";  // seat 1 (p2 follows the local player)
  draw.isDrawFromDeck = true;
  draw.droppedCards = {"3S"};
  draw.cardGroups = R"({"LLData":["AS","2S"]}_)";
  // Taken before the draw, to prove that p1's seat ignores a message about p2.
  const auto before = seat(2).hand.playerCardGroup;
  feed("draw_card", draw);
  tester.advance(1.0);
  EXPECT_EQ(seat(1).hand.playerCardGroup, (CardGroups{{"AS", "2S"}}));
  EXPECT_EQ(seat(2).hand.playerCardGroup, before);
  EXPECT_EQ(seat(0).hand.playerCards.size(), 13u);
  // No request for the table means the draw was accepted as fitting it.
  EXPECT_TRUE(sentOf("board_update").empty());

  FoldRound fold;
  fold.playerId = "p1";
  fold.points = 20;
  feed("fold_player", fold);
  EXPECT_TRUE(seat(2).hand.isFolded);
  // The total is the 20 points named in the fold message.
  EXPECT_EQ(seat(2).GetTotalPoints(), 20);
  EXPECT_FALSE(seat(1).hand.isFolded);
  EXPECT_FALSE(seat(0).hand.isFolded);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"Asha has folded their cards."}));
}

// Each fault must lead to exactly one further board_update request and leave the table usable. The
// test answers the request after the ghost draw, so the bad discard meets a table that is in
// place.
TEST_F(TableScreenTest, MessagesThatDoNotFitTheTableAskForItAgainWithoutCrashing) {
  // A clock before any table state sets no flag.
  clock("clock", "me", 25);
  // Without a seated local player the clock must not open the turn, although it names me.
  EXPECT_FALSE(table().CanPlay);
  ASSERT_EQ(sentOf("board_update").size(), 1u);

  TableUpdate update;
  update.roundIndex = 1;
  update.players = {player("me", "Me"), player("p1", "Asha")};
  // A board update carries the hand as grouped text, not as a card list, so the sorted groups are
  // converted first.
  update.players[0].PlayerCardGroups13 = convertLLtoString(SortCards(kHand13));
  update.jokerCards = {"JJ", "8S"};
  update.droppedCards = {"3S"};
  // With sorting off, the update fed next is applied at once.
  table().isSorting = false;
  feed("board_update", update);
  tester.advance(3.0);
  // Read after the wait, so later checks measure what one fault adds and not what came before.
  const std::size_t asked = sentOf("board_update").size();

  // A draw for a player who has no seat.
  MadePlay draw;
  draw.playerId = "ghost";
  feed("draw_card", draw);
  EXPECT_EQ(sentOf("board_update").size(), asked + 1);
  feed("board_update", update);
  tester.advance(3.0);

  // A discard of a card the local hand does not hold.
  const std::size_t askedAgain = sentOf("board_update").size();
  // QD is not among the 13 dealt cards. The table must ask again and keep all 13, not remove some
  // other card.
  CardRemove discard;
  discard.playerId = "me";
  discard.Cardname = "QD";
  discard.cardpos = "0_0";
  discard.droppedCards = {"3S", "QD"};
  feed("drop_card", discard);
  tester.advance(1.0);
  EXPECT_EQ(sentOf("board_update").size(), askedAgain + 1);
  EXPECT_EQ(seat(0).hand.playerCards.size(), 13u);
}

// Follows a lost connection through to a rebuilt table: the panel appears, requests repeat until
// their limit, and the server's answer replaces hand, open card and room label.
TEST_F(TableScreenTest, ReconnectionRepeatsBoardUpdatesAndRebuildsTheTable) {
  deal();
  manager().OnDisconnected();
  EXPECT_TRUE(shown("Canvas/ReconnectPanel"));
  EXPECT_EQ(tester.text("Canvas/ReconnectPanel/Text"),
            "You are not connected to Server.\nPlease check your Internet Connection.\n\nTrying to Reconnect...");
  manager().UpdateOnReconnect(true);
  // Thirty seconds would fit 15 repeats at 2-second steps, so a total of 11 shows that they end by
  // themselves after ten.
  tester.advance(30.0);
  EXPECT_EQ(sentOf("board_update").size(), 11u);  // one at once, then ten 2 seconds apart

  // The server's state: 14 cards, a new open card; the next clock of the own turn allows
  // discarding, not drawing.
  std::vector<std::string> fourteen = kHand13;
  fourteen.push_back("KD");
  TableUpdate update;
  update.roundIndex = 1;
  update.gameHistoryId = 5;
  update.jokerCards = {"JJ", "8S"};
  update.droppedCards = {"3S", "TC"};
  update.players = {player("p1", "Asha"), player("me", "Me"), player("p2", "Ravi")};
  // With text for 14 cards also present, this one must not be used; it is deliberately not a valid
  // grouping.
  update.players[1].PlayerCardGroups13 = "ignored";
  update.players[1].PlayerCardGroups14 =
      convertLLtoString({{"AH", "2H", "3H"}, {"5D", "6D", "7D", "KD"}, {"9S", "9C", "9H"}, {"KS", "QS"}, {"4C", "7C"}});
  feed("board_update", update);
  tester.advance(2.0);
  EXPECT_FALSE(shown("Canvas/ReconnectPanel"));
  EXPECT_FALSE(shown("Canvas/LoadingScreen"));
  // The groups appear just as the server sent them. Sorting by suit would break up 9S 9C 9H, so a
  // rebuild must keep the player's own arrangement.
  EXPECT_EQ(shownGroups(),
            (CardGroups{{"AH", "2H", "3H"}, {"5D", "6D", "7D", "KD"}, {"9S", "9C", "9H"}, {"KS", "QS"}, {"4C", "7C"}}));
  EXPECT_EQ(seat(0).hand.playerCards.size(), 14u);
  EXPECT_EQ(table().Table_PlayedCard->cardCode(), "TC");
  EXPECT_EQ(tester.text("Canvas/Table/RoomLabel"), "#room75");
  tester.advance(30.0);
  EXPECT_EQ(sentOf("board_update").size(), 11u);  // the answer stopped the repeats
  // Fourteen cards mean the draw has already been made, so this clock has to open the turn at the
  // discard step.
  clock("clock", "me", 20);
  EXPECT_TRUE(table().CanPlay);
  EXPECT_TRUE(table().CanDiscard);
  EXPECT_FALSE(table().CanDraw);
  EXPECT_EQ(tester.text("Canvas/Table/ClockText"), "20");
}

// Going to the background sends nothing; coming back sends one request. No answer is fed, so
// isUpdatingTable stays on.
TEST_F(TableScreenTest, ReturningFromTheBackgroundAsksForTheTable) {
  deal();
  tester.world().application().notifyPause(true);
  EXPECT_TRUE(sentOf("board_update").empty());
  tester.world().application().notifyPause(false);
  EXPECT_EQ(sentOf("board_update").size(), 1u);
  EXPECT_TRUE(manager().isUpdatingTable);
}

TEST_F(TableScreenTest, BackKeyAsksToLeaveAndAConfirmedLeaveSendsPlayerLeft) {
  deal();
  tester.pressBack();
  EXPECT_EQ(dialogs(), (std::vector<std::string>{"Do You Want To Leave Room?"}));
  tester.pressBack();  // closes the question instead of opening a second one
  // Gives the question time to close before the list of open dialogs is read.
  tester.advance(1.0);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_FALSE(manager().isExitPanelOpen);
  // A third press must open the question again, which depends on isExitPanelOpen having been
  // cleared by the second.
  tester.pressBack();
  EXPECT_EQ(dialogs(), (std::vector<std::string>{"Do You Want To Leave Room?"}));
  answerDialog("YesBtn");
  ASSERT_EQ(sentOf("player_left").size(), 1u);
  EXPECT_EQ(closed, 1);
}

// A panel callback hides its panel and returns whether it was showing. True uses up the key press;
// on the second press it returns false, so the leave question opens.
TEST_F(TableScreenTest, BackKeyHidesAShownSidePanelBeforeAskingToLeave) {
  deal();
  bool menuShown = true;
  tester.world().find("RoomManager")->getComponent<RoomManager>()->backKeyPanels.push_back([&] {
    const bool was = menuShown;
    menuShown = false;
    return was;
  });
  tester.pressBack();
  EXPECT_FALSE(menuShown);
  EXPECT_TRUE(dialogs().empty());
  tester.pressBack();
  EXPECT_EQ(dialogs(), (std::vector<std::string>{"Do You Want To Leave Room?"}));
}

// When the id in player_left is the local player's own, a dialog appears, and its OK button closes
// the table once.
TEST_F(TableScreenTest, RemovalOfTheLocalPlayerShowsTheRemovalDialog) {
  deal();
  PlayerLeft left;
  left.playerId = "me";
  feed("player_left", left);
  EXPECT_EQ(dialogs(), (std::vector<std::string>{"You have been removed from the room..."}));
  answerDialog("OkBtn");
  EXPECT_EQ(closed, 1);
}

}  // namespace
}  // namespace Velmora::Rummy::test
