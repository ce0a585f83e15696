// The result panel: rows per round, the round list and scoreboard, the end-of-game dialog,
// and the objectives strip following the hand.

#include "tests/rummy/results/PanelsFixture.hpp"

namespace Velmora::Rummy::test {
namespace {

// The local player's groups in every result built here. 3H does double duty: it is also listed
// among the result's jokers, so the last card of the first group must be marked while AH must not.
const CardGroups kMyGroups = {{"AH", "2H", "3H"}, {"5D", "6D", "7D"}, {"9S", "9C", "9H"}};

// Builds a three-player result whose order fixes the rows: Asha in row 0, the local player in row
// 1, Ravi in row 2. The amounts 40, -40 and 0 cover the plus, minus and unsigned forms. Ravi has
// no groups unless a test adds them.
UpdateResult roundResult(int roundIndex, bool isGameOver = true) {
  UpdateResult r;
  r.roundIndex = roundIndex;
  r.isGameOver = isGameOver;
  r.jokerCards = {"JJ", "3H"};
  PlayerData asha = resultOf("p1", "Asha", "Won", 0, "40");
  // The entry carries the same round as the result. Tests that move the win to another player
  // change this list together with playerResult, so the two never disagree.
  asha.balanceDataList = {collected(roundIndex)};
  asha.PlayerCardGroups13 = convertLLtoString({{"KS", "QS", "JS"}});
  asha.isPlayerDeclared = true;
  PlayerData me = resultOf("me", "Me", "Lost", 40, "-40");
  me.PlayerCardGroups13 = convertLLtoString(kMyGroups);
  // One id per group, in group order. The first test expects 1 to light ValidHolder, 2
  // SemiValidHolder and 3 InvalidHolder.
  me.validCardgroupIdList = {1, 2, 3};
  r.players = {asha, me, resultOf("p2", "Ravi", "Lost", 80, "0")};
  return r;
}

class ResultPanelTest : public PanelsTest {
 protected:
  // Starts a later round at the same table by feeding a new table_info. The long advance lets the
  // deal run its course before a test feeds a result or opens the menu.
  void startRound(int roundIndex) {
    TableInfo info;
    info.roundIndex = roundIndex;
    info.jokerCards = {"JJ", "8S"};
    info.players = {player("p1", "Asha"), player("me", "Me", kHand13), player("p2", "Ravi")};
    feed("table_info", info);
    tester.advance(12.0);
  }
  void showResult(const UpdateResult& r) {
    feed("update_result", r);
    tester.frames(3);
  }
  // The text field is passed as a pointer to member, so one reader serves Name, Points, Amount and
  // Result: row(i).*field picks the reference in that row, and its text is read from there.
  [[nodiscard]] const std::string& rowText(std::size_t i,
                                           tp::engine::Ref<tp::engine::Text> ResultManager::*field) const {
    return (row(i).*field)->text;
  }
};

// Feeds two results for round 1. The first must add the round button and fill the rows; the second
// must overwrite the stored result and the widgets without adding another button or more groups.
TEST_F(ResultPanelTest, FirstResultOfTheRoundAddsItsRoundButtonAndASecondOneReplacesIt) {
  deal();
  showResult(roundResult(1));
  EXPECT_TRUE(shown("Canvas/ResultPanel"));
  EXPECT_EQ(panel<DealSelection_Result>().rounds(), std::vector<int>{1});
  EXPECT_EQ(tester.text("Canvas/ResultPanel/SelectedRound"), "ROUND 1");
  // A result that arrives by itself offers the lobby button and no close button. Opening the panel
  // from the scoreboard gives the opposite pair.
  EXPECT_FALSE(shown("Canvas/ResultPanel/CloseBtn"));
  EXPECT_TRUE(shown("Canvas/ResultPanel/LobbyBtn"));
  EXPECT_EQ(tester.text("Canvas/ResultPanel/Header/LastCol"), "AMOUNT");

  EXPECT_EQ(rowText(0, &ResultManager::Name), "Asha");
  EXPECT_EQ(rowText(0, &ResultManager::Amount), "+ 40.00");
  EXPECT_EQ(rowText(1, &ResultManager::Amount), "- 40.00");
  EXPECT_EQ(rowText(2, &ResultManager::Amount), "0.00");
  EXPECT_EQ(rowText(1, &ResultManager::Points), "40");
  EXPECT_TRUE(row(0).WinBG->activeSelf());
  EXPECT_FALSE(row(1).WinBG->activeSelf());
  EXPECT_TRUE(row(1).LocalPlayerIcon->activeSelf());
  EXPECT_FALSE(row(0).LocalPlayerIcon->activeSelf());
  EXPECT_FALSE(row(3).gameObject().activeSelf());  // three players, six rows

  // Groups as the server sent them, marked with the result's jokers and validity.
  EXPECT_EQ(rowGroups(1), kMyGroups);
  EXPECT_EQ(rowGroups(0), (CardGroups{{"KS", "QS", "JS"}}));
  auto* first = row(1).Cards->child(0).getComponent<CardgroupManager>();
  EXPECT_TRUE(first->cardAt(2)->isJokerCard());  // 3H is the deal's joker
  EXPECT_FALSE(first->cardAt(0)->isJokerCard());
  EXPECT_TRUE(first->ValidHolder->activeSelf());
  EXPECT_TRUE(row(1).Cards->child(1).getComponent<CardgroupManager>()->SemiValidHolder->activeSelf());
  EXPECT_TRUE(row(1).Cards->child(2).getComponent<CardgroupManager>()->InvalidHolder->activeSelf());
  EXPECT_FALSE(row(1).PendingText->activeSelf());
  // Laid out left to right without overlap.
  const float x1 = row(1).Cards->child(1).transform().anchoredPosition.x;
  // Positions are compared with each other rather than with fixed numbers, so a change of card
  // size or spacing does not break the check. The container must also be at least as wide as the
  // second group's offset.
  EXPECT_GT(x1, row(1).Cards->child(0).transform().anchoredPosition.x);
  EXPECT_GE(row(1).Cards->transform().sizeDelta.x, x1);

  // Only the result word changes, so finding "Winner" both in the row and in the stored text for
  // round 1 shows that the second message replaced the first in both places.
  UpdateResult again = roundResult(1);
  again.players[0].playerResult = "Winner";
  showResult(again);
  EXPECT_EQ(panel<DealSelection_Result>().rounds(), std::vector<int>{1});
  EXPECT_EQ(rowText(0, &ResultManager::Result), "Winner");
  EXPECT_NE(manager().RoundsResult.at(1).find("Winner"), std::string::npos);
  EXPECT_EQ(rowGroups(1), kMyGroups);  // rebuilt, not added to
}

// With isGameOver false the round is recorded and the rows are filled, but the panel is not
// opened. Asha is the one player marked as declared, and hers is the one row that shows groups;
// the other two rows show the pending text although the message carries groups for both.
TEST_F(ResultPanelTest, WhileTheLocalPlayerStillPlaysTheRowsFillButThePanelStaysShut) {
  deal();
  UpdateResult r = roundResult(1, false);
  r.players[2].PlayerCardGroups13 = convertLLtoString({{"4C", "5C", "6C"}});  // still playing
  showResult(r);
  EXPECT_FALSE(shown("Canvas/ResultPanel"));
  EXPECT_EQ(panel<DealSelection_Result>().rounds(), std::vector<int>{1});
  EXPECT_TRUE(row(0).gameObject().activeSelf());
  EXPECT_EQ(rowGroups(0), (CardGroups{{"KS", "QS", "JS"}}));
  EXPECT_FALSE(row(0).PendingText->activeSelf());
  for (std::size_t i : {1u, 2u}) {
    EXPECT_TRUE(row(i).gameObject().activeSelf()) << i;
    EXPECT_TRUE(rowGroups(i).empty()) << i;
    EXPECT_TRUE(row(i).PendingText->activeSelf()) << i;
  }
}

// Walks through the scoreboard's states: a dialog before there is any result, then the newest
// round, then an earlier one picked from the list. Rounds 1 and 2 have different winners, so a row
// left over from the other round would show.
TEST_F(ResultPanelTest, ScoreboardShowsTheLatestRoundAndTheRoundListReopensEarlierOnes) {
  deal();
  tapPath("Canvas/Table/MenuBtn");
  tester.advance(1.0);
  tapPath("Canvas/Menu/Scoreboard");
  EXPECT_EQ(dialogs(), std::vector<std::string>{ResultPanelManager::kFirstGame});
  EXPECT_FALSE(shown("Canvas/ResultPanel"));
  answerDialog("OkBtn");

  showResult(roundResult(1));
  startRound(2);
  EXPECT_FALSE(shown("Canvas/ResultPanel"));  // the next game closed it
  // Moves the win from row 0 to row 2, which makes the highlight change rows when the list goes
  // back to round 1.
  UpdateResult second = roundResult(2);
  second.players[0].playerResult = "Lost";
  second.players[0].balanceDataList.clear();
  second.players[2].playerResult = "Won";
  second.players[2].balanceDataList = {collected(2)};
  showResult(second);
  // Starting round 3 shuts the panel, so the scoreboard button has to open it by itself. Round 3
  // has no result yet, which is why round 2 counts as the latest.
  startRound(3);

  tapPath("Canvas/Table/MenuBtn");
  tester.advance(1.0);
  tapPath("Canvas/Menu/Scoreboard");
  tester.advance(1.0);
  EXPECT_TRUE(shown("Canvas/ResultPanel"));
  EXPECT_TRUE(shown("Canvas/ResultPanel/CloseBtn"));
  EXPECT_FALSE(shown("Canvas/ResultPanel/LobbyBtn"));
  EXPECT_FALSE(shown("Canvas/Menu"));
  EXPECT_EQ(tester.text("Canvas/ResultPanel/SelectedRound"), "ROUND 2");
  EXPECT_EQ(rowText(2, &ResultManager::Result), "Won");
  EXPECT_TRUE(row(2).WinBG->activeSelf());

  tapPath("Canvas/ResultPanel/RoundsBtn");
  tester.advance(1.0);
  ASSERT_TRUE(shown("Canvas/ResultPanel/RoundList"));
  EXPECT_EQ(tester.text("Canvas/ResultPanel/RoundList/Buttons/Round1"), "ROUND 1");
  tapPath("Canvas/ResultPanel/RoundList/Buttons/Round1");
  tester.advance(1.0);
  EXPECT_EQ(tester.text("Canvas/ResultPanel/SelectedRound"), "ROUND 1");
  EXPECT_EQ(rowText(0, &ResultManager::Result), "Won");
  EXPECT_TRUE(row(0).WinBG->activeSelf());
  EXPECT_FALSE(row(2).WinBG->activeSelf());
  EXPECT_EQ(rowGroups(1), kMyGroups);
  EXPECT_TRUE(shown("Canvas/ResultPanel/CloseBtn"));    // an earlier round leaves it as it was
  EXPECT_FALSE(shown("Canvas/ResultPanel/RoundList"));  // every shown result slides the list out
  tapPath("Canvas/ResultPanel/CloseBtn");
  EXPECT_FALSE(shown("Canvas/ResultPanel"));
}

// A points table deals a new round every game: an evening at one table keeps only the latest
// rounds' buttons and results, still numbered as the table counts them.
TEST_F(ResultPanelTest, AnEveningAtOneTableKeepsTheLatestRoundsNumberedFromTheFirst) {
  constexpr int kKept = static_cast<int>(DealSelection_Result::kKeptRounds);
  // Twelve rounds more than are kept. Whatever the limit is, rounds 1 to 12 must be dropped and 13
  // must be the oldest left: (kKept + 12) - kKept + 1 = 13.
  constexpr int kPlayed = kKept + 12;
  deal();
  for (int round = 1; round <= kPlayed; ++round) {
    // Round 1 was already dealt by deal() above, so only later rounds need a start of their own.
    if (round > 1) startRound(round);
    showResult(roundResult(round));
  }
  const auto& rounds = panel<DealSelection_Result>().rounds();
  ASSERT_EQ(rounds.size(), DealSelection_Result::kKeptRounds);
  EXPECT_EQ(rounds.front(), kPlayed - kKept + 1);
  EXPECT_EQ(rounds.back(), kPlayed);
  EXPECT_EQ(manager().RoundsResult.size(), DealSelection_Result::kKeptRounds);
  // This is round 12, the newest of the dropped ones, so an error of one in the trimming would
  // show here.
  EXPECT_EQ(manager().RoundsResult.count(kPlayed - kKept), 0u);
  // The count takes in every child of the list, including one still waiting to be destroyed, so
  // the dropped buttons must really be gone.
  EXPECT_EQ(tester.world().find("Canvas/ResultPanel/RoundList/Buttons")->childCount(),
            DealSelection_Result::kKeptRounds);
  EXPECT_EQ(tester.world().find("Canvas/ResultPanel/RoundList/Buttons/Round1"), nullptr);
  // The labels keep the table's count; the oldest kept round still shows its own result.
  EXPECT_EQ(tester.text("Canvas/ResultPanel/SelectedRound"), "ROUND " + std::to_string(kPlayed));
  // One more round closes the panel without adding a result, so the scoreboard must come back to
  // round kPlayed.
  startRound(kPlayed + 1);
  tapPath("Canvas/Table/MenuBtn");
  tester.advance(1.0);
  tapPath("Canvas/Menu/Scoreboard");
  tester.advance(1.0);
  EXPECT_EQ(tester.text("Canvas/ResultPanel/SelectedRound"), "ROUND " + std::to_string(kPlayed));
  tapPath("Canvas/ResultPanel/RoundsBtn");
  tester.advance(1.0);
  const std::string oldest = "Canvas/ResultPanel/RoundList/Buttons/Round" + std::to_string(kPlayed - kKept + 1);
  EXPECT_EQ(tester.text(oldest), "ROUND " + std::to_string(kPlayed - kKept + 1));
  tapPath(oldest);
  tester.advance(1.0);
  EXPECT_EQ(tester.text("Canvas/ResultPanel/SelectedRound"), "ROUND " + std::to_string(kPlayed - kKept + 1));
  EXPECT_EQ(rowText(0, &ResultManager::Name), "Asha");
}

TEST_F(ResultPanelTest, PoolRowsShowRunningTotalsAndDroppedPlayersWithoutPoints) {
  RummyLocalVariable::isPoolRummy = true;
  deal();
  // Set on both sides of deal(), so the flag holds during the deal and also when the result is
  // fed, whatever the deal does to it.
  RummyLocalVariable::isPoolRummy = true;
  UpdateResult r = roundResult(1);
  r.players[1].TotalPoints = 61;
  r.players[2].isDropped = true;
  // Two ways to a dash in the points column: Ravi is dropped with -1 points, while Asha has 0
  // points but "-" as her result, which blanks her amount as well.
  r.players[2].points = -1;
  r.players[2].playerResult = "Dropped";
  r.players[0].playerResult = "-";
  showResult(r);
  EXPECT_EQ(tester.text("Canvas/ResultPanel/Header/LastCol"), "TOTAL POINTS");
  EXPECT_EQ(rowText(1, &ResultManager::Amount), "61");
  EXPECT_EQ(rowText(2, &ResultManager::Points), "-");
  EXPECT_FALSE(row(2).PendingText->activeSelf());
  EXPECT_EQ(rowText(0, &ResultManager::Points), "-");
  EXPECT_EQ(rowText(0, &ResultManager::Amount), "-");
  // The seats learn who is out of the deal.
  EXPECT_TRUE(seat(manager().GetPlayerIndex("p2")).isDropped);
}

// One finished game: which kind it was, who may collect, and the sentence expected from the
// message builder.
struct EndCase {
  const char* name;
  bool deals;
  std::vector<std::pair<std::string, bool>> players;  // id, collects
  std::string message;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of a dump
// of the struct's bytes.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndOfGameTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndOfGameTest, NamesTheWinnerOrThePlayersWhoSplit) {
  const EndCase& c = GetParam();
  UpdateResult r;
  r.roundIndex = 4;
  r.isDealRummyCompleted = c.deals;
  r.isPoolRummyCompleted = !c.deals;
  for (const auto& [id, collects] : c.players) {
    PlayerData p = player(id, id == "me" ? "Me" : "Player " + id);
    // The collectable entry is second, behind a default one, and belongs to round 2 while the
    // result is round 4. Looking only at the first entry or only at the current round would miss
    // the winner.
    if (collects) p.balanceDataList = {BalanceData{}, collected(2)};  // any round counts
    r.players.push_back(p);
  }
  EXPECT_EQ(ResultPanelManager::endOfGameMessage(r, "me"), c.message);
}

// In a deals game the first collector in list order is named, so b wins over c, and no collector
// gives an empty message. In a pool game the number of collectors decides: one is named, two
// split, and none or three give the general sentence. The local player is written as "You" and put
// first even when listed second.
INSTANTIATE_TEST_SUITE_P(
    Games, EndOfGameTest,
    ::testing::Values(
        EndCase{"DealsOther", true, {{"a", false}, {"b", true}, {"c", true}}, "Player b has won the game."},
        EndCase{"DealsLocal", true, {{"me", true}}, "You have won the game."},
        EndCase{"DealsNoWinner", true, {{"a", false}, {"me", false}}, ""},
        EndCase{"PoolOne", false, {{"a", false}, {"b", true}}, "Player b has won the game."},
        EndCase{"PoolSplit", false, {{"a", true}, {"b", true}}, "Player a and Player b has splitted the reward."},
        EndCase{
            "PoolSplitLocalSecond", false, {{"a", true}, {"me", true}}, "You and Player a has splitted the reward."},
        EndCase{"PoolThree", false, {{"a", true}, {"b", true}, {"me", true}}, "The game is ended."},
        EndCase{"PoolNone", false, {{"a", false}}, "The game is ended."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultPanelTest, EndOfGameDialogOnceAndTheWaitTextEndsTheGame) {
  deal();
  UpdateResult noWinner = roundResult(1);
  noWinner.isDealRummyCompleted = true;
  // With no one collecting, the message is empty and no dialog may open, yet the wait text must
  // still announce the end.
  noWinner.players[0].balanceDataList.clear();
  showResult(noWinner);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(tester.text("Canvas/Table/WaitClockText"), ResultPanelManager::kGameEnded);

  UpdateResult won = roundResult(1);
  won.isDealRummyCompleted = true;
  showResult(won);
  EXPECT_EQ(dialogs(), std::vector<std::string>{"Asha has won the game."});
  answerDialog("OkBtn");
  tester.advance(1.0);
  // An ASSERT, because a dialog still closing here would make the check after the repeated result
  // meaningless.
  ASSERT_TRUE(dialogs().empty());
  showResult(won);  // the same result again (a board update) shows no second dialog
  EXPECT_TRUE(dialogs().empty());
}

// Numbers get a sign set off by a space, a comma between thousands and two decimals; zero has no
// sign. Text that is not a number comes back unchanged.
TEST(ResultAmountTest, SignedShortFormat) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-250", "- 250.00"}, {"0", "0.00"}, {"40.5", "+ 40.50"}, {"1500", "+ 1,500.00"}, {"n/a", "n/a"}};
  for (const auto& [amount, shown] : cases) EXPECT_EQ(ResultManager::signedAmount(amount), shown) << amount;
}

TEST_F(ResultPanelTest, ObjectivesSlideInAfterTheDealAndFollowTheHand) {
  deal();
  auto& objectives = panel<ObjectivesManager>();
  tester.advance(1.0);
  EXPECT_EQ(objectives.objectivesBox.box->transform().anchoredPosition.x, objectives.objectivesBox.showPos.x);
  // The arrow shows what a tap would do next: the hide arrow while the strip is out, the show
  // arrow once it is away.
  EXPECT_EQ(objectives.toggleArrow->sprite, objectives.hideArrow);
  // The sorted deal holds 5D 6D 7D: a pure sequence and nothing else.
  EXPECT_EQ(objectives.objectiveTicks[0]->sprite, objectives.completeTick);
  EXPECT_EQ(objectives.objectiveTicks[1]->sprite, objectives.incompleteTick);
  EXPECT_EQ(objectives.objectiveTicks[2]->sprite, objectives.incompleteTick);

  // Were the second tap obeyed, the strip would turn back and end at showPos; ending at hidePos
  // proves that one tap counted.
  tapPath("Canvas/Table/Objectives/Box/Arrow");
  tapPath("Canvas/Table/Objectives/Box/Arrow");  // during the slide: ignored
  tester.advance(1.0);
  EXPECT_EQ(objectives.objectivesBox.box->transform().anchoredPosition.x, objectives.objectivesBox.hidePos.x);
  EXPECT_EQ(objectives.toggleArrow->sprite, objectives.showArrow);
}

}  // namespace
}  // namespace Velmora::Rummy::test
