// Whole deals and games on one table, played by a scripted person and computer players on
// the virtual clock: points, pool to elimination, deals, wrong show, timeouts, return after
// a drop. The card invariant is checked after every step.

#include "tests/table/TableFixture.hpp"

#include "table/HandVerdict.hpp"

#include "rummy/net/CardRemove.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/DeclareCards.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/GameSyncTime.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/ServerBase.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/rules/SortCards.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tp::table::test {
namespace {

using namespace Velmora::Rummy;
using ::testing::HasSubstr;

class TableFlowTest : public TableFixture {
 protected:
  // A person who keeps the connection alive, and on its turn draws from the closed deck and
  // throws the drawn card (or, when `passive`, lets the clock run out).
  void stepPerson(const std::string& id, bool passive = false) {
    if (clock.now() - lastPing_ >= 2.0) {
      GameSyncTime ping;
      ping.PlayerID = id;
      send(id, "player_connected", ping);
      lastPing_ = clock.now();
    }
    if (passive || table->turnHolder() != id) return;
    const auto hand = table->handOf(id);
    if (hand.size() == 13) {
      MadePlay draw;
      draw.playerId = id;
      draw.isDrawFromDeck = true;
      EXPECT_EQ(send(id, "draw_card", draw), Table::Outcome::Accepted);
    } else if (hand.size() == 14) {
      CardRemove drop;
      drop.playerId = id;
      drop.Cardname = hand.back();
      drop.cardpos = "0_0";
      EXPECT_EQ(send(id, "drop_card", drop), Table::Outcome::Accepted);
    }
  }

  // Plays until a final result of a deal reaches `id` (or time runs out); the invariant holds
  // at every step.
  bool playUntilResults(const std::string& id, int results, bool passive = false, double limit = 1200) {
    return advanceUntil(
        [&] {
          stepPerson(id, passive);
          EXPECT_EQ(table->cardCheck(), "");
          return finalResults(id) >= results;
        },
        limit);
  }

  int finalResults(const std::string& id) const {
    int n = 0;
    for (const auto& s : to(id, "update_result")) n += json::fromJson<UpdateResult>(s.json)->isGameOver ? 1 : 0;
    return n;
  }

  void seatAliceWithBots(const std::map<std::string, std::string>& parameters) {
    makeTable(parameters);
    join("alice");
    stepPerson("alice");
    ASSERT_TRUE(advanceUntil([&] { return table->phase() == Table::Phase::Turn; }, 30));
  }

  double lastPing_ = -100;
  double lastBobPing_ = -100;
};

TEST_F(TableFlowTest, APointsDealPlaysToTheEndAndNoHandLeaksBeforeTheResult) {
  seatAliceWithBots({{"game_type", "points"}, {"max_players", "3"}});
  const auto seats = table->seatIds();
  ASSERT_EQ(seats.size(), 3u);
  EXPECT_EQ(seats[0], "alice");
  EXPECT_THAT(seats[1], HasSubstr("bot-"));

  // The deal-start information: own 13 cards sorted, nobody else's, the commitment.
  const auto start = last<TableInfo>("alice", "table_info");
  ASSERT_EQ(start.players.size(), 3u);
  EXPECT_EQ(start.players[0].playerCards.size(), 13u);
  EXPECT_EQ(start.players[0].PlayerCardGroups13, convertLLtoString(SortCards(table->handOf("alice"))));
  EXPECT_TRUE(start.players[1].playerCards.empty());
  EXPECT_EQ(start.players[1].PlayerCardGroups13, "");
  EXPECT_EQ(start.StartToken.size(), 64u);
  EXPECT_EQ(start.jokerCards.size(), 2u);
  EXPECT_EQ(start.jokerCards[0], "JJ");
  EXPECT_EQ(std::count_if(start.players.begin(), start.players.end(), [](auto& p) { return p.isFirstPlayer; }), 1);

  ASSERT_TRUE(playUntilResults("alice", 1));
  // Before the final result, alice saw no computer player's closed-deck draw or hand.
  bool final = false;
  for (const auto& s : to("alice")) {
    const std::string type = s.type();
    if (type == "update_result" && json::fromJson<UpdateResult>(s.json)->isGameOver) final = true;
    if (final) break;
    if (type == "draw_card") {
      const auto draw = *json::fromJson<MadePlay>(s.json);
      if (draw.playerId != "alice") {
        EXPECT_TRUE(!draw.isDrawFromDeck || draw.CardFromDeck.empty()) << s.json;
        EXPECT_EQ(draw.cardGroups, "");
      }
    }
    if (type == "table_info" || type == "board_update") {
      const auto ti = *json::fromJson<TableInfo>(s.json);
      for (const auto& p : ti.players) {
        if (p.playerServerId != "alice") {
          EXPECT_TRUE(p.playerCards.empty() && p.PlayerCardGroups13.empty());
        }
      }
    }
  }
  const auto result = last<UpdateResult>("alice", "update_result");
  ASSERT_EQ(result.players.size(), 3u);
  int winners = 0;
  for (const auto& row : result.players) {
    winners += row.playerResult == "Winner" ? 1 : 0;
    EXPECT_FALSE(row.PlayerCardGroups13.empty()) << "the final result shows every hand";
  }
  EXPECT_EQ(winners, 1);
}

TEST_F(TableFlowTest, ClocksNeverShowOneWhileExtraTimeRemainsAndATimeoutThrowsTheDrawnCard) {
  TableSettings settings = fastSettings();
  settings.extraTimeSeconds = 3;
  makeTable({{"max_players", "2"}}, settings);
  join("alice");
  stepPerson("alice");
  ASSERT_TRUE(advanceUntil([&] { return table->turnHolder() == "alice"; }, 120));
  MadePlay draw;
  draw.playerId = "alice";
  draw.isDrawFromDeck = true;
  ASSERT_EQ(send("alice", "draw_card", draw), Table::Outcome::Accepted);
  const std::string drawn = table->handOf("alice").back();
  const std::size_t mark = room.sent.size();
  ASSERT_TRUE(advanceUntil([&] { return table->turnHolder() != "alice"; }, 30));
  std::vector<std::pair<int, int>> ticks;  // (left, total) of alice's clock
  for (std::size_t i = mark; i < room.sent.size(); ++i) {
    if (room.sent[i].to != "alice" || room.sent[i].type() != "clock") continue;
    const auto c = *json::fromJson<Clock>(room.sent[i].json);
    if (c.PlayerId == "alice") ticks.emplace_back(c.ClockTime, c.Totaltime);
  }
  const std::vector<std::pair<int, int>> expected{{7, 8}, {6, 8}, {5, 8}, {4, 8}, {3, 8},
                                                  {2, 8}, {3, 3}, {2, 3}, {1, 3}, {0, 3}};
  // The first tick (8) went out with the turn's start, before the draw.
  EXPECT_EQ(ticks, expected);
  const auto drop = last<CardRemove>("alice", "drop_card");
  EXPECT_EQ(drop.Cardname, drawn);
  EXPECT_EQ(drop.cardpos, "0_" + std::to_string(SortCards(table->handOf("alice")).size()))
      << "the drawn card sat alone in the last group";
  EXPECT_EQ(table->handOf("alice").size(), 13u);
  EXPECT_EQ(to("alice", "inactive_clock").size(), 1u) << "the countdown starts at once";
  // Its end, or the player's next message, sends the player's own table update, which closes
  // the client's "Are you there?" dialog.
  const std::size_t updates = to("alice", "board_update").size();
  sendText("alice", "update_card_group", R"({"type":"update_card_group","playerId":"alice","cardGroups":""})");
  EXPECT_EQ(to("alice", "board_update").size(), updates + 1);
  sendText("alice", "update_card_group", R"({"type":"update_card_group","playerId":"alice","cardGroups":""})");
  EXPECT_EQ(to("alice", "board_update").size(), updates + 1) << "the countdown ended with the first message";
}

TEST_F(TableFlowTest, ThreeMissedTurnsAreAMiddleDrop) {
  seatAliceWithBots({{"max_players", "3"}});
  ASSERT_TRUE(advanceUntil(
      [&] {
        stepPerson("alice", /*passive=*/true);
        const auto folds = to("alice", "fold_player");
        return std::any_of(folds.begin(), folds.end(),
                           [](const Sent& s) { return json::fromJson<FoldRound>(s.json)->playerId == "alice"; });
      },
      600));
  const auto fold = last<FoldRound>("alice", "fold_player");
  EXPECT_EQ(fold.playerId, "alice");
  EXPECT_EQ(fold.points, 40);
  EXPECT_FALSE(fold.isInvalidDeclare);
  ASSERT_TRUE(playUntilResults("alice", 1, /*passive=*/true));
  const auto result = last<UpdateResult>("alice", "update_result");
  EXPECT_EQ(result.players[0].playerResult, "Middle Drop");
  EXPECT_EQ(result.players[0].points, 40);
}

TEST_F(TableFlowTest, AWrongShowCostsTheFullCountAndPlayGoesOn) {
  seatAliceWithBots({{"max_players", "3"}});
  ASSERT_TRUE(advanceUntil([&] { return table->turnHolder() == "alice"; }, 120));
  MadePlay draw;
  draw.playerId = "alice";
  draw.isDrawFromDeck = true;
  ASSERT_EQ(send("alice", "draw_card", draw), Table::Outcome::Accepted);
  auto hand = table->handOf("alice");
  FinishCards finish;
  finish.playerId = "alice";
  finish.Cardname = hand.back();
  finish.cardpos = "0_0";
  ASSERT_EQ(send("alice", "finish_cards", finish), Table::Outcome::Accepted);
  EXPECT_EQ(table->phase(), Table::Phase::Finish);
  hand = table->handOf("alice");
  const CardGroups groups = SortCards(hand);
  ASSERT_FALSE(isValidShow(groups, {{"JJ", "2C"}, {}})) << "seed gives an ordinary hand";
  DeclareCards declare;
  declare.playerId = "alice";
  declare.cardGroups = convertLLtoString(groups);
  ASSERT_EQ(send("alice", "declare_cards", declare), Table::Outcome::Accepted);
  const auto fold = last<FoldRound>("alice", "fold_player");
  EXPECT_TRUE(fold.isInvalidDeclare);
  EXPECT_EQ(fold.points, 80);
  EXPECT_EQ(table->phase(), Table::Phase::Turn) << "two computer players play on";
  EXPECT_NE(table->turnHolder(), "alice");
  EXPECT_EQ(table->cardCheck(), "");
  ASSERT_TRUE(playUntilResults("alice", 1));
  EXPECT_EQ(last<UpdateResult>("alice", "update_result").players[0].playerResult, "Wrong Show");
}

TEST_F(TableFlowTest, APoolGameEndsWhenThePersonIsEliminated) {
  seatAliceWithBots({{"game_type", "pool"}, {"pool_limit", "101"}, {"max_players", "2"}});
  // A passive player loses every deal (a middle drop or the hand's count) until eliminated.
  ASSERT_TRUE(advanceUntil(
      [&] {
        stepPerson("alice", /*passive=*/true);
        EXPECT_EQ(table->cardCheck(), "");
        return table->phase() == Table::Phase::Over;
      },
      5000));
  const auto result = last<UpdateResult>("alice", "update_result");
  EXPECT_TRUE(result.isPoolRummyCompleted);
  EXPECT_GE(result.roundIndex, 2);
  EXPECT_EQ(result.players[0].playerResult, "Eliminated");
  EXPECT_GE(table->totalPointsOf("alice"), 101);
  EXPECT_LT(table->totalPointsOf(table->seatIds()[1]), 101);
  // The one left collects: its last (won) deal may collect, and nobody else's entry may.
  ASSERT_FALSE(result.players[1].balanceDataList.empty());
  EXPECT_TRUE(result.players[1].balanceDataList.back().isWon);
  EXPECT_TRUE(result.players[1].balanceDataList.back().isCollectAllowed);
  for (const auto& entry : result.players[0].balanceDataList) EXPECT_FALSE(entry.isCollectAllowed);
  ASSERT_TRUE(advanceUntil([&] { return room.destroyed; }, 20));
  EXPECT_EQ(last<ServerBase>("alice", "close_msg").type, "close_msg");
  EXPECT_EQ(to("alice", "private_close_room").size(), 1u);
}

TEST_F(TableFlowTest, APoolPlayerIsEliminatedOnReachingTheLimitNotBefore) {
  TableSettings settings = fastSettings();
  settings.firstDropPoints201 = 67;  // three drops make 201 exactly
  makeTable({{"game_type", "pool"}, {"pool_limit", "201"}, {"max_players", "2"}}, settings);
  join("alice");
  // alice drops at her first turn of every deal; her total is noted before each drop.
  std::vector<int> totals;
  ASSERT_TRUE(advanceUntil(
      [&] {
        stepPerson("alice", /*passive=*/true);
        if (table->phase() == Table::Phase::Turn && table->turnHolder() == "alice" &&
            table->handOf("alice").size() == 13) {
          totals.push_back(table->totalPointsOf("alice"));
          EXPECT_EQ(sendText("alice", "fold_player", R"({"type":"fold_player"})"), Table::Outcome::Accepted);
        }
        return table->phase() == Table::Phase::Over;
      },
      5000));
  EXPECT_EQ(totals, (std::vector<int>{0, 67, 134})) << "still playing at 134, out at 201";
  EXPECT_EQ(table->totalPointsOf("alice"), 201);
  const auto result = last<UpdateResult>("alice", "update_result");
  EXPECT_TRUE(result.isPoolRummyCompleted);
  EXPECT_EQ(result.roundIndex, 3);
  EXPECT_EQ(result.players[0].playerResult, "Eliminated");
  EXPECT_EQ(result.players[0].points, 67) << "the 201 table's first drop";
}

TEST_F(TableFlowTest, APoolGameEndsInASplitWhenEveryoneOfferedOneAsksForIt) {
  TableSettings settings = fastSettings();
  settings.splitMinPoints101 = 0;  // every pause with two or three left offers a split
  settings.nextGameSecondsPool = 10;
  makeTable({{"game_type", "pool"}, {"max_players", "2"}}, settings);
  join("alice");
  stepPerson("alice");
  ASSERT_TRUE(playUntilResults("alice", 1));
  ASSERT_TRUE(advanceUntil([&] { return !to("alice", "split_reward_allowed").empty(); }, 10));
  EXPECT_EQ(sendText("alice", "split_reward", R"({"type":"split_reward","playerId":"alice"})"),
            Table::Outcome::Accepted);
  EXPECT_EQ(table->phase(), Table::Phase::Over) << "the computer player had asked already";
  EXPECT_EQ(to("alice", "split_reward").size(), 1u);
  const auto result = last<UpdateResult>("alice", "update_result");
  EXPECT_TRUE(result.isPoolRummyCompleted);
  for (const auto& row : result.players) EXPECT_TRUE(row.balanceDataList.back().isCollectAllowed);
  // A second request, or one after the game, changes nothing.
  EXPECT_EQ(sendText("alice", "split_reward", R"({"type":"split_reward","playerId":"alice"})"),
            Table::Outcome::Rejected);
}

TEST_F(TableFlowTest, ADealsGameEndsAfterItsDealsWithTheChipsMoved) {
  seatAliceWithBots({{"game_type", "deals"}, {"deal_count", "2"}, {"max_players", "2"}});
  ASSERT_TRUE(playUntilResults("alice", 2, false, 3000));
  ASSERT_TRUE(advanceUntil([&] { return table->phase() == Table::Phase::Over; }, 10));
  const auto result = last<UpdateResult>("alice", "update_result");
  EXPECT_TRUE(result.isDealRummyCompleted);
  const auto seats = table->seatIds();
  EXPECT_EQ(table->totalPointsOf(seats[0]) + table->totalPointsOf(seats[1]), 2 * 160) << "chips only move";
  // The chip leader collects through a deal it won; the other collects nothing.
  const auto collects = [&](std::size_t row) {
    const auto& entries = result.players[row].balanceDataList;
    return std::any_of(entries.begin(), entries.end(), [](const auto& b) { return b.isWon && b.isCollectAllowed; });
  };
  if (table->totalPointsOf(seats[0]) != table->totalPointsOf(seats[1])) {
    const std::size_t leader = table->totalPointsOf(seats[0]) > table->totalPointsOf(seats[1]) ? 0 : 1;
    EXPECT_TRUE(collects(leader));
    EXPECT_FALSE(collects(1 - leader));
  }
}

TEST_F(TableFlowTest, AReturningPlayerGetsItsWholeTableBack) {
  seatAliceWithBots({{"max_players", "2"}, {"remove_player_time", "60"}});
  ASSERT_TRUE(advanceUntil([&] { return table->turnHolder() == "alice"; }, 120));
  MadePlay draw;
  draw.playerId = "alice";
  draw.isDrawFromDeck = true;
  ASSERT_EQ(send("alice", "draw_card", draw), Table::Outcome::Accepted);
  advance(5);  // silent: away, inside the grace period
  table->memberRejoined("alice");
  EXPECT_EQ(last<ServerBase>("alice", "rejoin_player").type, "rejoin_player");
  ServerBase ask;
  send("alice", "board_update", ask);
  const auto tu = last<TableUpdate>("alice", "board_update");
  ASSERT_EQ(tu.players.size(), 2u);
  EXPECT_EQ(tu.players[0].playerCards.size(), 14u);
  EXPECT_FALSE(tu.players[0].PlayerCardGroups14.empty()) << "14 cards rebuild from the 14-card grouping";
  EXPECT_TRUE(tu.players[1].playerCards.empty());
  EXPECT_EQ(tu.droppedCards, tu.cardHistory->openDeck);
}

TEST_F(TableFlowTest, APlayerSilentPastTheGraceLeavesAndTheComputerPlayerWins) {
  seatAliceWithBots({{"max_players", "2"}, {"remove_player_time", "60"}});
  TableSettings defaults;
  advance(defaults.presenceTimeoutSeconds + defaults.reconnectGraceSeconds + 2);
  EXPECT_THAT(room.removed, ::testing::ElementsAre("alice"));
  EXPECT_TRUE(room.destroyed) << "no person is left at the table";
}

TEST_F(TableFlowTest, AnEmptyClosedDeckIsRefilledFromThePileBelowItsTop) {
  // Two people who throw every card they draw: the closed deck runs out and the next draw
  // shuffles the open pile without its top card into it. The draws follow the audited order.
  const auto path = std::filesystem::temp_directory_path() / ("tp-table-refill-" + std::to_string(::getpid()));
  std::filesystem::remove(path);
  audit = std::make_unique<AuditLog>(path.string());
  makeTable({{"max_players", "2"}});
  for (const char* id : {"alice", "bob"}) join(id);
  std::map<std::string, double> pinged;
  auto play = [&](const std::string& id) {
    if (clock.now() - pinged[id] >= 2.0) {
      sendText(id, "player_connected", R"({"type":"player_connected","PlayerID":")" + id + R"("})");
      pinged[id] = clock.now();
    }
    if (table->phase() != Table::Phase::Turn || table->turnHolder() != id) return;
    const auto hand = table->handOf(id);
    if (hand.size() == 13) {
      sendText(id, "draw_card", R"({"type":"draw_card","playerId":")" + id + R"(","isDrawFromDeck":true})");
    } else {
      sendText(
          id, "drop_card",
          R"({"type":"drop_card","playerId":")" + id + R"(","Cardname":")" + hand.back() + R"(","cardpos":"0_0"})");
    }
  };
  // Alice's view up to the refill: the pile after each discard and the deck count of each
  // tick; then the first tick after it.
  std::size_t pileBefore = 0;
  int deckBefore = -1;
  std::optional<MadePlay> refill;
  std::optional<int> deckAfter;
  std::size_t seen = 0;
  auto watch = [&] {
    const auto heard = to("alice");
    for (; seen < heard.size(); ++seen) {
      const Sent& m = heard[seen];
      const std::string type = m.type();
      if (type == "drop_card" && !refill) {
        pileBefore = json::fromJson<CardRemove>(m.json)->droppedCards.size();
      } else if (type == "clock") {
        const int deck = json::fromJson<Clock>(m.json)->deckCount;
        if (refill && !deckAfter) deckAfter = deck;
        if (!refill) deckBefore = deck;
      } else if (type == "draw_card" && !refill) {
        const auto draw = *json::fromJson<MadePlay>(m.json);
        if (draw.isDrawFromDeck && deckBefore == 0) refill = draw;
      }
    }
  };
  ASSERT_TRUE(advanceUntil(
      [&] {
        play("alice");
        play("bob");
        EXPECT_EQ(table->cardCheck(), "");
        watch();
        return deckAfter.has_value();
      },
      600))
      << "the closed deck never ran out";
  ASSERT_GT(pileBefore, 2u);
  ASSERT_EQ(refill->droppedCards.size(), 1u) << "the pile keeps only its top";
  ASSERT_TRUE(refill->cardHistory.has_value());
  EXPECT_EQ(refill->cardHistory->openDeck, refill->droppedCards);
  EXPECT_EQ(*deckAfter, static_cast<int>(pileBefore) - 2) << "the pile below its top, less the card drawn";
  EXPECT_EQ(table->phase(), Table::Phase::Turn) << "the deal goes on";

  // Alice leaves, the deal ends and its audit line is written: every closed-deck draw (as
  // its drawer saw it) came from the order after the 26 dealt cards, the cut and the open
  // card, and the draw that refilled the deck took the first card of the recorded reshuffle.
  sendText("alice", "player_left", R"({"type":"player_left","playerId":"alice"})");
  ASSERT_TRUE(audit->flush());
  std::ifstream in(path);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  const auto record = *json::fromJson<DealRecord>(line);
  std::vector<std::string> drawn;
  for (const Sent& m : room.sent) {
    if (m.type() != "draw_card") continue;
    const auto draw = *json::fromJson<MadePlay>(m.json);
    if (draw.isDrawFromDeck && draw.playerId == m.to) drawn.push_back(draw.CardFromDeck);
  }
  ASSERT_EQ(record.order.size(), 106u);
  ASSERT_GT(drawn.size(), 78u);
  EXPECT_EQ(std::vector<std::string>(drawn.begin(), drawn.begin() + 78),
            std::vector<std::string>(record.order.begin() + 28, record.order.end()));
  ASSERT_EQ(record.reshuffles.size(), 1u);
  EXPECT_EQ(drawn[78], record.reshuffles[0].front());
  std::filesystem::remove(path);
}

// Each echo's text is exactly its record's text, and the owner's differs from the others' only
// in the fields that are the owner's own: written once and shared, the rest stays the same
// byte for byte. So does the table information of a deal's start, but for the own hand.
TEST_F(TableFlowTest, EchoesAndDealInformationAreTheirRecordsTextsAndDifferOnlyInTheOwnFields) {
  makeTable({{"game_type", "points"}, {"max_players", "3"}});
  join("alice");
  join("bob");
  bool bobFolded = false;
  auto step = [&] {
    stepPerson("alice");
    if (clock.now() - lastBobPing_ >= 2.0) {
      sendText("bob", "player_connected", R"({"type":"player_connected","PlayerID":"bob"})");
      lastBobPing_ = clock.now();
    }
    if (!bobFolded && table->turnHolder() == "bob") {
      EXPECT_EQ(sendText("bob", "fold_player", R"({"type":"fold_player","playerId":"bob"})"), Table::Outcome::Accepted);
      bobFolded = true;
    }
  };
  ASSERT_TRUE(advanceUntil(
      [&] {
        step();
        return finalResults("alice") >= 1;
      },
      1200));
  ASSERT_TRUE(bobFolded);

  // The owner's text with its own fields as the others see them is the others' text.
  auto asOthersSee = [](const Sent& own) -> std::string {
    const std::string type = own.type();
    if (type == "draw_card") {
      auto r = *json::fromJson<MadePlay>(own.json);
      if (r.isDrawFromDeck) r.CardFromDeck.clear();
      r.cardGroups.clear();
      r.is14 = false;
      return json::toJson(r);
    }
    if (type == "drop_card") {
      auto r = *json::fromJson<CardRemove>(own.json);
      r.cardpos = "0_0";
      r.isDragged = false;
      return json::toJson(r);
    }
    auto r = *json::fromJson<FoldRound>(own.json);
    r.cardGroups.clear();
    return json::toJson(r);
  };
  auto roundTrip = [](const Sent& m) -> std::string {
    const std::string type = m.type();
    if (type == "draw_card") return json::toJson(*json::fromJson<MadePlay>(m.json));
    if (type == "drop_card") return json::toJson(*json::fromJson<CardRemove>(m.json));
    if (type == "fold_player") return json::toJson(*json::fromJson<FoldRound>(m.json));
    return json::toJson(*json::fromJson<TableInfo>(m.json));
  };
  std::map<std::string, int> compared;
  for (std::size_t i = 0; i < room.sent.size(); ++i) {
    const Sent& m = room.sent[i];
    const std::string type = m.type();
    if (type != "draw_card" && type != "drop_card" && type != "fold_player" && type != "table_info") continue;
    EXPECT_EQ(roundTrip(m), m.json) << type;
    if (type == "table_info") continue;
    // The echo to the other person went out beside the owner's (before or after it).
    const std::string owner = boost::json::parse(m.json).at("playerId").as_string().c_str();
    if (m.to != owner || owner.rfind("bot-", 0) == 0) continue;
    const std::string other = owner == "alice" ? "bob" : "alice";
    for (std::size_t j = i >= 3 ? i - 3 : 0; j < room.sent.size() && j <= i + 3; ++j) {
      if (room.sent[j].to != other || room.sent[j].type() != type) continue;
      EXPECT_EQ(asOthersSee(m), room.sent[j].json) << type;
      ++compared[type];
      break;
    }
  }
  EXPECT_GT(compared["draw_card"], 0);
  EXPECT_GT(compared["drop_card"], 0);
  EXPECT_EQ(compared["fold_player"], 1);

  // The deal's first table information: alice's and bob's texts differ only in the own hand.
  const auto aliceStart = to("alice", "table_info");
  const auto bobStart = to("bob", "table_info");
  auto dealStart = [](const std::vector<Sent>& infos) {
    for (const Sent& s : infos) {
      if (!json::fromJson<TableInfo>(s.json)->StartToken.empty()) return *json::fromJson<TableInfo>(s.json);
    }
    return TableInfo{};
  };
  auto hideHands = [](TableInfo ti) {
    for (auto& pd : ti.players) {
      pd.playerCards.clear();
      pd.PlayerCardGroups13.clear();
      pd.PlayerCardGroups14.clear();
      pd.isJodiAvailable = false;
    }
    return json::toJson(ti);
  };
  const TableInfo a = dealStart(aliceStart);
  const TableInfo b = dealStart(bobStart);
  ASSERT_FALSE(a.StartToken.empty());
  EXPECT_EQ(hideHands(a), hideHands(b));
  EXPECT_NE(json::toJson(a), json::toJson(b));
}

}  // namespace
}  // namespace tp::table::test
