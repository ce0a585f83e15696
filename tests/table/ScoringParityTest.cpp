// The table judges and scores a shown hand exactly as the client shows it: the same hands go
// through the client's seat rules (labels, total, life) and through the table's verdict, and
// a hand declared at a real table comes back in the result with the client's points and the
// ids of the client's labels. A player must never see one score and be charged another.

#include "tests/table/TableFixture.hpp"

#include "table/HandVerdict.hpp"

#include "rummy/net/DeclareCards.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/rules/GroupCode.hpp"
#include "rummy/rules/HandOptimizer.hpp"
#include "rummy/rules/MeldRules.hpp"
#include "rummy/rules/SeatHand.hpp"
#include "rummy/rules/SortCards.hpp"
#include "rummy/rules/detail/RandomDeal.hpp"

#include <algorithm>
#include <random>

namespace tp::table::test {
namespace {

using namespace Velmora::Rummy;

// What the client makes of one grouping of a 13-card hand.
struct ClientView {
  int total = 0;
  bool life = false;
  std::vector<std::string> labels;
};

ClientView clientView(const CardGroups& groups, const DealJokers& jokers) {
  SeatHand seat;
  seat.playerCardGroup = groups;
  for (const auto& g : groups) seat.playerCards.insert(seat.playerCards.end(), g.begin(), g.end());
  CalculatePlayerPoints(seat, jokers);
  return {GetTotalPoints(seat), seatLife(seat).hasLife(), GetCardgroupStatus(seat)};
}

// The result panel's reading of a status id: 1 the valid look, 2 the half-valid look, else
// the invalid look; the client's own label picks the look by the same rule.
int lookOfLabel(const std::string& label) {
  if (label == "Valid") return 1;
  return label.find("Invalid") != std::string::npos ? 3 : 2;
}

std::vector<int> looksOf(const std::vector<std::string>& labels) {
  std::vector<int> looks;
  for (const auto& label : labels) looks.push_back(lookOfLabel(label));
  return looks;
}

CardGroups groups(std::initializer_list<std::initializer_list<const char*>> list) {
  CardGroups out;
  for (const auto& g : list) out.emplace_back(g.begin(), g.end());
  return out;
}

TEST(ScoringParity, DeclaredHandsAreJudgedAsTheClientLabelsThem) {
  const DealJokers none{};
  const DealJokers ninesPaplu{{"JJ", "9C"}, {"TC"}};  // cut 9C: every nine, and TC as Paplu
  const DealJokers printedCut{{"AS", "JJ"}, {}};      // a "JJ" cut: aces wild
  struct Case {
    const char* what;
    CardGroups hand;
    const DealJokers* jokers;
    bool valid;
    int points;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"valid: pure, impure, two sets",
       groups({{"AH", "2H", "3H"}, {"5D", "6D", "JJ"}, {"7C", "7D", "7S"}, {"9H", "9D", "9C", "9S"}}),
       &none,
       true,
       0,
       {1, 1, 1, 1}},
      {"no pure sequence: sets and the impure one count in full",
       groups({{"5D", "6D", "JJ"}, {"7C", "7D", "7S"}, {"9H", "9D", "9C"}, {"KH", "KD", "KS", "JJ"}}),
       &none,
       false,
       80,
       {2, 2, 2, 2}},
      {"a pure sequence and no second: sets count, labels say so",
       groups({{"AH", "2H", "3H"}, {"7C", "7D", "7S"}, {"9H", "9D", "9C"}, {"KH", "KD", "2C", "3C"}}),
       &none,
       false,
       73,
       {1, 2, 2, 3}},
      {"two pure sequences are life; an invalid group still costs",
       groups({{"AH", "2H", "3H"}, {"4S", "5S", "6S"}, {"7C", "7D", "7S"}, {"KH", "KD", "2C", "3C"}}),
       &none,
       false,
       25,
       {1, 1, 1, 3}},
      {"Paplu and the cut rank fill an impure sequence",
       groups({{"2S", "3S", "4S"}, {"5D", "TC", "7D"}, {"9H", "KH", "QH"}, {"8C", "8D", "8S", "9S"}}),
       &ninesPaplu,
       true,
       0,
       {1, 1, 1, 1}},
      {"the cut nine standing as itself keeps a sequence pure",
       groups({{"7C", "8C", "9C"}, {"QD", "KD", "9S"}, {"4H", "4S", "4D"}, {"2H", "2S", "2C", "2D"}}),
       &ninesPaplu,
       true,
       0,
       {1, 1, 1, 1}},
      {"a printed-joker cut makes aces wild",
       groups({{"TH", "JH", "QH"}, {"4D", "AS", "6D"}, {"3C", "3S", "AH"}, {"8H", "8S", "8D", "JJ"}}),
       &printedCut,
       true,
       0,
       {1, 1, 1, 1}},
      {"jokers only are an impure sequence but no life",
       groups({{"JJ", "JJ", "AS"}, {"7C", "7D", "7S"}, {"9H", "9D", "9C"}, {"KH", "KD", "KS", "QC"}}),
       &printedCut,
       false,
       80,
       {2, 2, 2, 3}},
      {"a wrap past the ace is no sequence, and one pure sequence is no life",
       groups({{"KH", "AH", "2H"}, {"4S", "5S", "6S"}, {"7C", "7D", "7S"}, {"9H", "9D", "9C", "JJ"}}),
       &none,
       false,
       70,
       {3, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ClientView client = clientView(c.hand, *c.jokers);
    EXPECT_EQ(client.total, c.points);
    EXPECT_EQ(isValidShow(c.hand, *c.jokers), c.valid);
    EXPECT_EQ(isValidShow(c.hand, *c.jokers), client.life && client.total == 0);
    EXPECT_EQ(shownPoints(c.hand, *c.jokers), client.total);
    EXPECT_EQ(groupStatusIds(c.hand, *c.jokers), c.ids);
    EXPECT_EQ(groupStatusIds(c.hand, *c.jokers), looksOf(client.labels));
  }
}

TEST(ScoringParity, RandomHandsScoreAlikeOnBothSides) {
  std::mt19937_64 rng(20261225);
  HandOptimizer optimizer;
  int halfValid = 0;
  for (int i = 0; i < 500; ++i) {
    const auto deal = detail::randomDeal(rng, 13, i % 5 == 0);
    // Two groupings a player might show: the best one and the suit sort the deal starts with.
    const CardGroups groupings[] = {optimizer.optimize(deal.hand, deal.jokers).groups, SortCards(deal.hand)};
    for (const CardGroups& shown : groupings) {
      const ClientView client = clientView(shown, deal.jokers);
      const auto ids = groupStatusIds(shown, deal.jokers);
      ASSERT_EQ(ids, looksOf(client.labels)) << testing::PrintToString(shown);
      ASSERT_EQ(shownPoints(shown, deal.jokers), client.total) << testing::PrintToString(shown);
      ASSERT_EQ(isValidShow(shown, deal.jokers), client.life && client.total == 0) << testing::PrintToString(shown);
      halfValid += static_cast<int>(std::count(ids.begin(), ids.end(), 2));
    }
  }
  EXPECT_GT(halfValid, 0) << "the hands must include sets or impure sequences without life";
}

// The hand as two groups: the first three cards that make a set or an impure sequence, then
// every other card; none when no three cards do.
CardGroups meldBesideTheRest(const std::vector<std::string>& hand, const DealJokers& jokers) {
  for (std::size_t a = 0; a < hand.size(); ++a)
    for (std::size_t b = a + 1; b < hand.size(); ++b)
      for (std::size_t c = b + 1; c < hand.size(); ++c) {
        const CardGroup meld{hand[a], hand[b], hand[c]};
        const GroupClass kind = groupClassOf(CalcPoints(meld, jokers));
        if (kind != GroupClass::ImpureSequence && kind != GroupClass::Set) continue;
        CardGroup rest;
        for (std::size_t k = 0; k < hand.size(); ++k)
          if (k != a && k != b && k != c) rest.push_back(hand[k]);
        return {meld, rest};
      }
  return {};
}

// A hand declared at a real table: the result row carries the client's points and looks.
class TableScoringParity : public TableFixture {
 protected:
  void keepAlicePresent() {
    if (clock.now() - lastPing_ < 2.0) return;
    lastPing_ = clock.now();
    sendText("alice", "player_connected", R"({"type":"player_connected","PlayerID":"alice"})");
  }
  double lastPing_ = -100;
};

TEST_F(TableScoringParity, TheResultRowShowsTheClientsScoreOfTheDeclaredHand) {
  TableSettings settings = fastSettings();
  settings.turnSeconds = 3;  // alice lets her turns run out; the computer player finishes
  settings.maxMissedTurns = 1000;
  // Deals until alice's hand, shown after the computer player's valid show, can be grouped as
  // a set or an impure sequence beside the rest in one group: no life, so the client labels
  // the first group half valid and counts it.
  for (std::uint64_t seed = 1; seed < 60; ++seed) {
    SCOPED_TRACE(seed);
    table.reset();
    room.roster.clear();
    room.sent.clear();
    lastPing_ = -100;
    makeTable({{"game_type", "points"}, {"max_players", "2"}}, settings, seed);
    join("alice");
    ASSERT_TRUE(advanceUntil(
        [&] {
          keepAlicePresent();
          return table->phase() == Table::Phase::Declare || table->phase() == Table::Phase::Result;
        },
        3000))
        << table->stateText();
    if (table->phase() != Table::Phase::Declare) continue;  // alice was dropped or the deal ended another way
    const auto info = last<TableInfo>("alice", "table_info");
    const DealJokers jokers{info.jokerCards, info.papluCards};
    const CardGroups shown = meldBesideTheRest(table->handOf("alice"), jokers);
    if (shown.empty()) continue;
    const ClientView client = clientView(shown, jokers);
    const std::vector<int> looks = looksOf(client.labels);
    if (std::find(looks.begin(), looks.end(), 2) == looks.end()) continue;
    DeclareCards declare;
    declare.playerId = "alice";
    declare.cardGroups = convertLLtoString(shown);
    ASSERT_EQ(send("alice", "declare_cards", declare), Table::Outcome::Accepted);
    ASSERT_TRUE(advanceUntil(
        [&] {
          keepAlicePresent();
          const auto results = to("alice", "update_result");
          return !results.empty() && json::fromJson<UpdateResult>(results.back().json)->isGameOver;
        },
        30));
    for (const auto& row : last<UpdateResult>("alice", "update_result").players) {
      if (row.playerServerId != "alice") continue;
      EXPECT_EQ(row.playerResult, "Lost");
      EXPECT_EQ(row.points, client.total);
      EXPECT_EQ(row.validCardgroupIdList, looks);
      EXPECT_EQ(convertStringtoLL(row.PlayerCardGroups13), shown);
      return;
    }
    FAIL() << "no result row for alice";
  }
  FAIL() << "no deal gave alice a half-valid group to declare";
}

// After a valid show nobody can drop any more: a player who leaves then is counted on his
// hand, as the declare clock running out would count it, not let off with a drop's charge.
TEST_F(TableScoringParity, LeavingAfterAValidShowCostsTheHandNotADrop) {
  TableSettings settings = fastSettings();
  settings.turnSeconds = 3;
  settings.maxMissedTurns = 1000;
  for (std::uint64_t seed = 1; seed < 60; ++seed) {
    SCOPED_TRACE(seed);
    table.reset();
    room.roster.clear();
    room.sent.clear();
    lastPing_ = -100;
    makeTable({{"game_type", "pool"}, {"max_players", "2"}}, settings, seed);
    join("alice");
    ASSERT_TRUE(advanceUntil(
        [&] {
          keepAlicePresent();
          return table->phase() == Table::Phase::Declare || table->phase() == Table::Phase::Result;
        },
        3000));
    if (table->phase() != Table::Phase::Declare) continue;
    const auto info = last<TableInfo>("alice", "table_info");
    // alice never moved a card: her grouping is the deal's suit sort.
    const int count = shownPoints(SortCards(table->handOf("alice")), DealJokers{info.jokerCards, info.papluCards});
    if (count == settings.middleDropPoints) continue;  // the two charges must differ to tell them apart
    ASSERT_EQ(sendText("alice", "player_left", R"({"type":"player_left","playerId":"alice"})"),
              Table::Outcome::Accepted);
    EXPECT_EQ(table->totalPointsOf("alice"), count);
    return;
  }
  FAIL() << "no deal reached a show with alice still in play";
}

}  // namespace
}  // namespace tp::table::test
