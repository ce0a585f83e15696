// An evening at one points table: deal after deal with both players' turns, the discard
// history and the result. Whatever a deal builds goes with it, so once the round list is full
// the table holds as many objects, routines and timer waits after each deal as after the last.

#include "tests/rummy/table/TableScreenFixture.hpp"

#include "rummy/net/CardRemove.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/results/DealSelection_Result.hpp"

namespace Velmora::Rummy::test {
namespace {

class LongSessionTest : public TableScreenTest {
 protected:
  // The defaulted comparison covers all four numbers, so growth in one of them fails the test.
  // PrintTo lets GoogleTest name them in the failure message.
  struct Counts {
    std::size_t objects;
    std::size_t routines;
    std::size_t timers;
    std::size_t updating;
    bool operator==(const Counts&) const = default;
  };
  friend void PrintTo(const Counts& c, std::ostream* os) {
    *os << c.objects << " objects, " << c.routines << " routines, " << c.timers << " timers, " << c.updating
        << " updating";
  }

  [[nodiscard]] Counts counts() const {
    const auto& routines = tester.world().loop().routines();
    return {tester.world().objectCount(), routines.liveCount(), routines.timerCount(), tester.world().updatingCount()};
  }

  // The pile must hold at least two cards, or at(1) throws. The first is the deal's open card, the
  // second was thrown by p1 and the third, if there, by the local player: 3S, KH, KD gives KH to
  // Asha and KD to Me.
  static ServerResponses::CardHistory history(std::vector<std::string> pile) {
    ServerResponses::CardHistory h;
    h.openDeck = pile;
    h.playersDroppedCards = {{"p1", "Asha", {pile.at(1)}}, {"me", "Me", {}}};
    if (pile.size() > 2) h.playersDroppedCards[1].droppedCards = {pile.at(2)};
    return h;
  }

  // Plays one full deal by feeding the server's messages around the local player's taps. A failed
  // ASSERT in here leaves only this method, not the test that called it.
  void playDeal(int round) {
    TableInfo info;
    info.roundIndex = round;
    info.gameHistoryId = round;
    info.jokerCards = {"JJ", "8S"};
    info.droppedCards = {"3S"};
    info.players = {player("p1", "Asha"), player("me", "Me", kHand13), player("p2", "Ravi")};
    feed("table_info", info);
    tester.advance(12.0);

    // The opponent's draw carries no card code; CardFromDeck is filled in only for the local
    // player's draw below.
    clock("clock", "p1", 25);
    MadePlay drawn;
    drawn.playerId = "p1";
    drawn.isDrawFromDeck = true;
    drawn.droppedCards = {"3S"};
    feed("draw_card", drawn);
    CardRemove thrown;
    thrown.playerId = "p1";
    thrown.Cardname = "KH";
    thrown.droppedCards = {"3S", "KH"};
    thrown.cardHistory = history({"3S", "KH"});
    feed("drop_card", thrown);
    tester.advance(1.0);

    clock("clock", "me", 25);
    ASSERT_TRUE(tester.tap("Canvas/Table/Deck"));
    // The message is reused, so the draw from the deck and the open pile with 3S carry over from
    // p1's turn.
    drawn.playerId = "me";
    drawn.CardFromDeck = "KD";
    feed("draw_card", drawn);
    tester.advance(1.0);
    tapCard(cardShowing("KD"));
    ASSERT_TRUE(tester.tap("Canvas/Table/DiscardBtn"));
    tester.advance(0.5);
    thrown.playerId = "me";
    thrown.Cardname = "KD";
    thrown.cardpos = "0_4";
    thrown.droppedCards = {"3S", "KH", "KD"};
    thrown.cardHistory = history({"3S", "KH", "KD"});
    // The tap on the discard button sent the request; this is the server's answer to it.
    feed("drop_card", thrown);
    tester.advance(1.0);

    UpdateResult result;
    result.roundIndex = round;
    result.isGameOver = true;
    result.jokerCards = info.jokerCards;
    PlayerData asha = player("p1", "Asha");
    asha.playerResult = "Winner";
    asha.amount = "40";
    asha.PlayerCardGroups13 = convertLLtoString({{"KS", "QS", "JS"}, {"AC", "2C", "3C"}});
    PlayerData me = player("me", "Me");
    me.playerResult = "Lost";
    me.points = 40;
    me.amount = "-40";
    me.PlayerCardGroups13 = convertLLtoString({kHand13});
    result.players = {asha, me, player("p2", "Ravi")};
    feed("update_result", result);
    tester.advance(3.0);
  }
};

TEST_F(LongSessionTest, AfterTheRoundListIsFullEveryDealLeavesTheTableAsItFoundIt) {
  constexpr int kFull = static_cast<int>(DealSelection_Result::kKeptRounds);
  // The round list grows by one with each deal until it is full, so counts taken earlier would
  // differ without anything being left behind.
  for (int round = 1; round <= kFull; ++round) playDeal(round);
  // Catches deals that broke off early, which would otherwise compare equal while doing nothing:
  // each full deal sends exactly one discard.
  ASSERT_EQ(sentOf("drop_card").size(), static_cast<std::size_t>(kFull)) << "the deals were not played";
  const Counts full = counts();
  for (int round = kFull + 1; round <= kFull + 10; ++round) {
    playDeal(round);
    // Each later deal is compared with the same first counts, so even one object left per deal
    // shows up and adds up over the ten deals.
    EXPECT_EQ(counts(), full) << "after deal " << round;
  }
}

}  // namespace
}  // namespace Velmora::Rummy::test
