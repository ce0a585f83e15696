// Jodi at a table that offers it: who is offered one (two copies of one card code that is a
// joker by the deal's lists, the printed joker and the Paplu card included), when it may be
// applied (own turn, before the draw, once) and what it is worth at the result.

#include "tests/table/TableFixture.hpp"

#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateResult.hpp"

#include <map>

namespace tp::table::test {
namespace {

using namespace Velmora::Rummy;

const std::map<std::string, std::string> kJodiTable{{"max_players", "2"}, {"jodi", "1"}, {"paplu", "1"}};

// The card code that the hand holds twice and that the deal's lists make a joker, or "".
std::string jodiCode(const std::vector<std::string>& hand, const DealJokers& jokers) {
  std::map<std::string, int> copies;
  for (const auto& card : hand) {
    if (jokers.isJoker(card) && ++copies[card] == 2) return card;
  }
  return "";
}

// Refusals are answered at once, so each one can be counted.
TableSettings jodiSettings() {
  TableSettings settings = fastSettings();
  settings.resyncMinSeconds = 0;
  return settings;
}

const PlayerData* rowOf(const std::vector<PlayerData>& players, const std::string& id) {
  for (const auto& row : players) {
    if (row.playerServerId == id) return &row;
  }
  return nullptr;
}

class TableJodiTest : public TableFixture {
 protected:
  // A fresh table with alice and a computer player, run until the deal is dealt.
  void dealWithSeed(std::uint64_t seed, const std::map<std::string, std::string>& parameters = kJodiTable,
                    TableSettings settings = jodiSettings()) {
    table.reset();
    room.roster.clear();
    room.sent.clear();
    makeTable(parameters, settings, seed);
    join("alice");
    ASSERT_TRUE(advanceUntil(
        [&] {
          keepAlicePresent();
          return table->phase() == Table::Phase::Dealing;
        },
        60));
  }

  void keepAlicePresent() {
    if (clock.now() - lastPing_ < 2.0) return;
    lastPing_ = clock.now();
    sendText("alice", "player_connected", R"({"type":"player_connected","PlayerID":"alice"})");
  }

  // The first seed from 1 whose deal offers alice a Jodi.
  std::uint64_t seedWithJodiForAlice() {
    for (std::uint64_t seed = 1; seed < 400; ++seed) {
      dealWithSeed(seed);
      if (rowOf(last<TableInfo>("alice", "table_info").players, "alice")->isJodiAvailable) return seed;
    }
    ADD_FAILURE() << "no deal offered a Jodi";
    return 0;
  }

  bool untilAlicesTurn() {
    return advanceUntil(
        [&] {
          keepAlicePresent();
          return table->phase() == Table::Phase::Turn && table->turnHolder() == "alice";
        },
        120);
  }

  Table::Outcome applyJodi() { return sendText("alice", "apply_jodi", R"({"type":"apply_jodi","playerId":"alice"})"); }

  // A rejected Jodi changes nothing and is answered with one own table update.
  void expectRefused(const char* when) {
    SCOPED_TRACE(when);
    const std::string before = table->stateText();
    const std::size_t updates = to("alice", "board_update").size();
    EXPECT_EQ(applyJodi(), Table::Outcome::Rejected);
    EXPECT_EQ(table->stateText(), before);
    EXPECT_EQ(to("alice", "board_update").size(), updates + 1);
    EXPECT_TRUE(to("alice", "apply_jodi").empty());
  }

  double lastPing_ = -100;
};

TEST_F(TableJodiTest, OfferedExactlyForTwoCopiesOfOneJokerCode) {
  // Over many deals the offer in alice's own deal-start information follows the rule on her
  // dealt cards and the deal's joker lists; the computer player's offer never shows.
  int offered = 0, notOffered = 0, printedPair = 0;
  for (std::uint64_t seed = 1; seed <= 300 && !(offered >= 3 && printedPair >= 1); ++seed) {
    dealWithSeed(seed);
    const auto info = last<TableInfo>("alice", "table_info");
    const PlayerData* alice = rowOf(info.players, "alice");
    const PlayerData* bot = rowOf(info.players, "bot-1");
    ASSERT_TRUE(alice && bot);
    const std::string code = jodiCode(alice->playerCards, DealJokers{info.jokerCards, info.papluCards});
    SCOPED_TRACE("seed " + std::to_string(seed) + ", pair " + code);
    EXPECT_EQ(alice->isJodiAvailable, !code.empty());
    EXPECT_FALSE(bot->isJodiAvailable) << "another seat's offer is private";
    (code.empty() ? notOffered : offered) += 1;
    printedPair += code == "JJ" ? 1 : 0;
  }
  EXPECT_GE(offered, 3);
  EXPECT_GE(notOffered, 3);
  EXPECT_GE(printedPair, 1) << "no deal gave alice both printed jokers";
}

TEST_F(TableJodiTest, NeverOfferedWhereTheTableHasNoJodi) {
  const std::uint64_t seed = seedWithJodiForAlice();
  auto noJodi = kJodiTable;
  noJodi["jodi"] = "0";
  dealWithSeed(seed, noJodi);
  EXPECT_FALSE(rowOf(last<TableInfo>("alice", "table_info").players, "alice")->isJodiAvailable);
}

TEST_F(TableJodiTest, AppliedInTheOwnTurnBeforeTheDrawAndOnlyOnce) {
  dealWithSeed(seedWithJodiForAlice());
  ASSERT_TRUE(advanceUntil([&] { return table->phase() == Table::Phase::Turn; }, 30));
  if (table->turnHolder() != "alice") expectRefused("in the other player's turn");
  ASSERT_TRUE(untilAlicesTurn());

  MadePlay draw;
  draw.playerId = "alice";
  draw.isDrawFromDeck = true;
  ASSERT_EQ(send("alice", "draw_card", draw), Table::Outcome::Accepted);
  expectRefused("after the draw");
  CardRemove drop;
  drop.playerId = "alice";
  drop.Cardname = table->handOf("alice").back();
  drop.cardpos = "0_0";
  ASSERT_EQ(send("alice", "drop_card", drop), Table::Outcome::Accepted);

  // The offer stands for a later turn.
  ASSERT_TRUE(untilAlicesTurn());
  EXPECT_EQ(applyJodi(), Table::Outcome::Accepted);
  for (const std::string& member : room.roster) {
    ASSERT_EQ(to(member, "apply_jodi").size(), 1u) << member;
    EXPECT_EQ(last<ApplyJodi>(member, "apply_jodi").playerId, "alice");
  }
  sendText("alice", "board_update", R"({"type":"board_update"})");
  EXPECT_FALSE(rowOf(last<TableUpdate>("alice", "board_update").players, "alice")->isJodiAvailable);
  room.sent.clear();
  expectRefused("a second time");
}

TEST_F(TableJodiTest, TheBonusComesOffThePointsAtTheResultNotBelowZero) {
  struct Case {
    const char* name;
    int firstDropPoints;
    bool apply;
    int points;
  };
  const Case cases[] = {
      {"drop without the Jodi", 20, false, 20},
      {"drop with the Jodi", 20, true, 10},
      {"a charge below the bonus", 6, true, 0},
  };
  const std::uint64_t seed = seedWithJodiForAlice();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableSettings settings = jodiSettings();
    settings.firstDropPoints = c.firstDropPoints;
    dealWithSeed(seed, kJodiTable, settings);
    ASSERT_TRUE(untilAlicesTurn());
    if (c.apply) {
      ASSERT_EQ(applyJodi(), Table::Outcome::Accepted);
    }
    ASSERT_EQ(sendText("alice", "fold_player", R"({"type":"fold_player","playerId":"alice"})"),
              Table::Outcome::Accepted);
    ASSERT_TRUE(advanceUntil(
        [&] {
          keepAlicePresent();
          const auto results = to("alice", "update_result");
          return !results.empty() && json::fromJson<UpdateResult>(results.back().json)->isGameOver;
        },
        60));
    const auto result = last<UpdateResult>("alice", "update_result");
    const auto row = std::find_if(result.players.begin(), result.players.end(),
                                  [](const PlayerData& p) { return p.playerServerId == "alice"; });
    ASSERT_NE(row, result.players.end());
    EXPECT_EQ(row->points, c.points);
  }
}

}  // namespace
}  // namespace tp::table::test
