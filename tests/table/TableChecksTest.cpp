// What the table refuses: moves from the wrong seat, phase or turn, unknown cards, cards not in
// the hand, groupings that are not the hand. A refused move changes nothing and costs the
// sender one own table update (rate-limited); a message that does not read, or names another
// player, is dropped without an answer. Also the waiting-room answers that keep a client sane.

#include "tests/table/TableFixture.hpp"

#include "table/Deck.hpp"

#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/DeclareCards.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/GameSyncTime.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/ServerBase.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/rules/SortCards.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace tp::table::test {
namespace {

using namespace Velmora::Rummy;

// Plays one table as a connected person would, sending it messages on a virtual clock and then
// looking at its state and at what went out to each player. The fixture's setup seats alice and
// runs time forward until she holds the turn, so the refusal test starts from a live deal. The
// other tests throw that table away and build their own, because they need different settings, an
// unfilled table or an audit log attached. Checks that count messages either clear the sent list
// first or compare with a count taken just before.
std::vector<std::string> sortedCopy(std::vector<std::string> codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

class TableChecksTest : public TableFixture {
 protected:
  void SetUp() override {
    TableSettings settings = fastSettings();
    // Zero switches the rate limit off, so each refusal is answered separately and the case list
    // can expect exactly one more update per row.
    settings.resyncMinSeconds = 0;
    settings.turnSeconds = 30;
    makeTable({{"max_players", "2"}}, settings);
    join("alice");
    GameSyncTime ping;
    ping.PlayerID = "alice";
    send("alice", "player_connected", ping);
    // Who plays first is not fixed, so time runs until the turn reaches alice. A failed ASSERT in
    // SetUp keeps the test body from running.
    ASSERT_TRUE(advanceUntil([&] { return table->turnHolder() == "alice"; }, 120));
  }

  void drawFromDeck() {
    MadePlay draw;
    draw.playerId = "alice";
    draw.isDrawFromDeck = true;
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_EQ(send("alice", "draw_card", draw), Table::Outcome::Accepted);
  }

  // Tries one card of each rank against the current hand and returns the first that is absent, so
  // the result depends on the deal and has to be asked for again after a draw or discard.
  std::string aCardNotInHand() const {
    const auto hand = table->handOf("alice");
    for (const char* code : {"AH", "2D", "3C", "4S", "5H", "6D", "7C", "8S", "9H", "TD", "JC", "QS", "KH"}) {
      if (std::find(hand.begin(), hand.end(), code) == hand.end()) return code;
    }
    // Reached when the hand holds all thirteen candidates. The "unknown card" row uses the same
    // code and expects Rejected too, so the "card not in the hand" row keeps its expected outcome.
    return "ZZ";
  }
};

enum class When { OwnTurn13, OwnTurn14, OthersTurn };

// One row of the refusal list. The text is a function because the hand is known only at run time;
// the type is kept beside it so that a row can pair a proper type with text that does not parse.
struct Refused {
  const char* name;
  When when;
  const char* type;
  std::function<std::string(const std::vector<std::string>& hand, const std::string& missing)> text;
  Table::Outcome outcome;
};

TEST_F(TableChecksTest, ARefusedMoveChangesNothingAndGetsExactlyOneOwnUpdate) {
  auto drop = [](const std::string& card) {
    CardRemove r;
    // The type is written into the record here because the finished text goes out through
    // sendText, whereas drawFromDeck gives its type to send.
    r.type = "drop_card";
    r.playerId = "alice";
    r.Cardname = card;
    r.cardpos = "0_0";
    return json::toJson(r);
  };
  // The row that uses this passes the player's real hand, sorted into groups, so the cards
  // themselves give no ground for the refusal.
  auto declare = [](const CardGroups& groups) {
    DeclareCards d;
    d.type = "declare_cards";
    d.playerId = "alice";
    d.cardGroups = convertLLtoString(groups);
    return json::toJson(d);
  };
  const std::vector<Refused> cases = {
      {"discard before the draw", When::OwnTurn13, "drop_card", [&](auto& hand, auto&) { return drop(hand[0]); },
       Table::Outcome::Rejected},
      {"unknown card", When::OwnTurn14, "drop_card", [&](auto&, auto&) { return drop("ZZ"); },
       Table::Outcome::Rejected},
      {"card not in the hand", When::OwnTurn14, "drop_card", [&](auto&, auto& missing) { return drop(missing); },
       Table::Outcome::Rejected},
      {"second draw", When::OwnTurn14, "draw_card",
       [](auto&, auto&) { return R"({"type":"draw_card","playerId":"alice","isDrawFromDeck":true})"; },
       Table::Outcome::Rejected},
      {"drop with 14 cards", When::OwnTurn14, "fold_player",
       [](auto&, auto&) { return R"({"type":"fold_player","playerId":"alice"})"; }, Table::Outcome::Rejected},
      {"declaration without a finish", When::OwnTurn13, "declare_cards",
       [&](auto& hand, auto&) { return declare(SortCards(hand)); }, Table::Outcome::Rejected},
      {"finish that moves no card", When::OwnTurn14, "finish_cards",
       [](auto& hand, auto&) {
         // Names a card the hand really holds, so the refusal cannot come from an unknown or
         // absent card.
         return R"({"type":"finish_cards","playerId":"alice","isGameOver_Declare":true,"Cardname":")" + hand[0] +
                R"("})";
       },
       Table::Outcome::Rejected},
      {"Jodi at a table without it", When::OwnTurn13, "apply_jodi",
       [](auto&, auto&) { return R"({"type":"apply_jodi","playerId":"alice"})"; }, Table::Outcome::Rejected},
      {"draw out of turn", When::OthersTurn, "draw_card",
       [](auto&, auto&) { return R"({"type":"draw_card","playerId":"alice","isDrawFromDeck":true})"; },
       Table::Outcome::Rejected},
      {"drop out of turn", When::OthersTurn, "fold_player",
       [](auto&, auto&) { return R"({"type":"fold_player","playerId":"alice"})"; }, Table::Outcome::Rejected},
      {"another player's id", When::OwnTurn13, "draw_card",
       [](auto&, auto&) { return R"({"type":"draw_card","playerId":"bot-1","isDrawFromDeck":true})"; },
       Table::Outcome::Dropped},
      {"text that is no record", When::OwnTurn13, "drop_card",
       [](auto&, auto&) { return R"({"type":"drop_card","Cardname":[1,2]})"; }, Table::Outcome::Dropped},
      {"not JSON", When::OwnTurn13, "draw_card", [](auto&, auto&) { return "{"; }, Table::Outcome::Dropped},
      {"split not on offer", When::OwnTurn13, "split_reward",
       [](auto&, auto&) { return R"({"type":"split_reward","playerId":"alice"})"; }, Table::Outcome::Rejected},
  };
  bool drawn = false;
  // The rows share one table whose position only moves forward: the first OwnTurn14 row draws, the
  // first OthersTurn row discards, and nothing moves it back. Reordering rows therefore changes
  // the position in which the later ones run.
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.when == When::OwnTurn14 && !drawn) {
      drawFromDeck();
      drawn = true;
    }
    // Handing the turn over takes a complete move, a draw and then a discard, and both must be
    // accepted before the out-of-turn rows mean anything.
    if (c.when == When::OthersTurn && table->turnHolder() == "alice") {
      if (!drawn) drawFromDeck();
      const auto hand = table->handOf("alice");
      ASSERT_EQ(sendText("alice", "drop_card", drop(hand.back())), Table::Outcome::Accepted);
      ASSERT_NE(table->turnHolder(), "alice");
    }
    // Taken after the position is set up, so the accepted draw or discard above does not count as
    // a change made by the refused message.
    const std::string before = table->stateText();
    const std::size_t updates = to("alice", "board_update").size();
    EXPECT_EQ(sendText("alice", c.type, c.text(table->handOf("alice"), aCardNotInHand())), c.outcome);
    EXPECT_EQ(table->stateText(), before);
    // A refused split is the exception: it is Rejected but brings no table update. With 4 updates
    // before, a refused discard makes 5, while a refused split or a dropped message leaves 4.
    const bool answered = c.outcome == Table::Outcome::Rejected && std::string(c.type) != "split_reward";
    EXPECT_EQ(to("alice", "board_update").size(), updates + (answered ? 1 : 0));
  }
  EXPECT_EQ(table->cardCheck(), "");
}

TEST_F(TableChecksTest, ABurstOfRefusalsCostsAtMostTwoUpdates) {
  table.reset();
  TableSettings settings = fastSettings();
  // The 7.1 seconds advanced below fit inside one turn of 30, so no turn timeout falls between the
  // counts.
  settings.turnSeconds = 30;
  settings.resyncMinSeconds = 2;
  makeTable({{"max_players", "2"}}, settings);
  join("alice");
  sendText("alice", "player_connected", R"({"type":"player_connected","PlayerID":"alice"})");
  ASSERT_TRUE(advanceUntil([&] { return table->turnHolder() == "alice"; }, 120));
  // The sent list is not cleared in this test, so the expectations are relative to this count.
  const std::size_t before = to("alice", "board_update").size();
  const std::string early =
      R"({"type":"drop_card","playerId":"alice","Cardname":")" + table->handOf("alice")[0] + R"(","cardpos":"0_0"})";
  // The first refusal opens the two-second window and is answered; the other four leave a single
  // update owed.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sendText("alice", "drop_card", early), Table::Outcome::Rejected);
  EXPECT_EQ(to("alice", "board_update").size(), before + 1) << "the first refusal is answered at once";
  advance(2.1);
  EXPECT_EQ(to("alice", "board_update").size(), before + 2) << "the rest share one update at the window's end";
  // Well past another window, to show that nothing more was queued.
  advance(5);
  EXPECT_EQ(to("alice", "board_update").size(), before + 2);
}

TEST_F(TableChecksTest, WaitingRoomAnswersAreTableInformation) {
  table.reset();
  room.sent.clear();
  // Three seats with only bob present keep the table waiting, so no deal starts during the test.
  makeTable({{"max_players", "3"}}, fastSettings());
  join("bob");
  // A lost first table information is replaced at the first presence ping.
  sendText("bob", "player_connected", R"({"type":"player_connected","PlayerID":"bob"})");
  ASSERT_EQ(to("bob", "table_info").size(), 1u);
  EXPECT_EQ(last<TableInfo>("bob", "table_info").roundIndex, 0);
  sendText("bob", "player_connected", R"({"type":"player_connected","PlayerID":"bob"})");
  EXPECT_EQ(to("bob", "table_info").size(), 1u) << "only once";
  // While waiting, a board update is answered with table information, never an update.
  sendText("bob", "board_update", R"({"type":"board_update"})");
  EXPECT_EQ(to("bob", "table_info").size(), 2u);
  EXPECT_TRUE(to("bob", "board_update").empty());
}

TEST_F(TableChecksTest, TheAuditLineReplaysTheDeal) {
  table.reset();
  room.sent.clear();
  // The process id keeps test runs going on side by side from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("tp-table-audit-" + std::to_string(::getpid()));
  std::filesystem::remove(path);
  audit = std::make_unique<AuditLog>(path.string());
  makeTable({{"max_players", "2"}}, fastSettings());
  join("alice");
  sendText("alice", "player_connected", R"({"type":"player_connected","PlayerID":"alice"})");
  ASSERT_TRUE(advanceUntil([&] { return table->phase() == Table::Phase::Dealing; }, 60));
  const auto start = last<TableInfo>("alice", "table_info");
  // Taken while still dealing, before a draw or discard can alter the hand, and before alice
  // leaves.
  const auto aliceHand = table->handOf("alice");
  // Alice leaves: the deal ends with the computer player as winner and the line is written.
  sendText("alice", "player_left", R"({"type":"player_left","playerId":"alice"})");
  ASSERT_TRUE(audit->flush());
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // The line holds the salt and the full card order, so the file must be readable by its owner
  // alone. The mask leaves out special mode bits.
  EXPECT_EQ((std::filesystem::status(path).permissions() & std::filesystem::perms::all),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto record = *json::fromJson<DealRecord>(line);
  EXPECT_EQ(record.commitment, start.StartToken);
  // Recomputing the commitment from the line's own fields, together with the match to the
  // StartToken alice received, ties the recorded order to what she was told at the start.
  EXPECT_EQ(dealCommitment(record.table, record.deal, record.salt, record.order), record.commitment);
  ASSERT_EQ(record.order.size(), 106u);
  // Dealt one card at a time from the first player.
  const std::size_t first = record.firstPlayer == record.seats[0] ? 0 : 1;
  const std::size_t aliceAt = record.seats[0] == "alice" ? 0 : 1;
  std::vector<std::string> replayed;
  // Two hands of 13 make 26 cards. If seat 0 is dealt first and alice sits in seat 1, she gets
  // positions 1, 3, and so on up to 25.
  for (std::size_t k = 0; k < 26; ++k) {
    if ((first + k) % 2 == aliceAt) replayed.push_back(record.order[k]);
  }
  EXPECT_EQ(replayed, aliceHand);
  EXPECT_EQ(start.jokerCards[1], record.order[26]) << "the next card is the cut joker";
  EXPECT_EQ(start.droppedCards, std::vector<std::string>{record.order[27]});
  // Sorting both sides compares how often each code occurs, so a lost or doubled card shows up
  // whatever the shuffle.
  EXPECT_EQ(sortedCopy(record.order), sortedCopy(identityDeck()));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tp::table::test
