// The rules a room's data gives a table, and the money arithmetic in paise.

#include "table/TableConfig.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace tp::table::test {
namespace {

// Exercises the table's rules and money helpers as plain functions, with no table running. Room
// parameters arrive as strings and become either a configuration or nothing plus a reason;
// settings are validated into a text that names the offending field. Amounts are whole paise
// throughout, so the expected values are exact.
TEST(TableConfigTest, RoomDataSetsTheGameAndBadValuesAreNamed) {
  const TableSettings settings;
  struct Case {
    std::map<std::string, std::string> parameters;
    GameType type;
    // Holds the pool limit or the deal count depending on the type, and 0 for points, which has
    // neither.
    int limitOrDeals;
    bool paid;
  };
  // Rows with a variation_id show that it alone can choose the game: 22 gives the same 201 pool as
  // the spelled-out row. The 8.00 fee matches 80 points at 0.10.
  const Case good[] = {
      {{}, GameType::Points, 0, false},
      {{{"game_type", "pool"}, {"pool_limit", "201"}, {"entry_fee", "25.00"}}, GameType::Pool, 201, true},
      {{{"game_type", "deals"}, {"deal_count", "3"}}, GameType::Deals, 3, false},
      {{{"variation_id", "22"}, {"entry_fee", "25.00"}}, GameType::Pool, 201, true},
      {{{"variation_id", "11"}, {"entry_fee", "8.00"}, {"point_value", "0.10"}}, GameType::Points, 0, true},
      {{{"variation_id", "11"}, {"entry_fee", "0"}, {"point_value", "0"}}, GameType::Points, 0, false},
  };
  for (const Case& c : good) {
    const auto config = tableConfigFor(settings, c.parameters);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->gameType, c.type);
    const int limitOrDeals = c.type == GameType::Pool    ? config->poolLimit
                             : c.type == GameType::Deals ? config->dealCount
                                                         : 0;
    EXPECT_EQ(limitOrDeals, c.limitOrDeals);
    EXPECT_EQ(config->paid(), c.paid);
  }
  const std::pair<std::map<std::string, std::string>, const char*> bad[] = {
      {{{"game_type", "poker"}}, "game_type"},
      {{{"pool_limit", "150"}}, "pool_limit"},
      {{{"entry_fee", "1.234"}}, "entry_fee"},
      {{{"entry_fee", "-5"}}, "entry_fee"},
      {{{"max_players", "six"}}, "max_players"},
      {{{"house_share_bp", "10001"}}, "house_share_bp"},
      {{{"remove_player_time", "-1"}}, "remove_player_time"},
  };
  for (const auto& [parameters, named] : bad) {
    std::string why;
    EXPECT_FALSE(tableConfigFor(settings, parameters, &why));
    // Looks for the parameter's name only, so the wording of the reason is free to change.
    EXPECT_NE(why.find(named), std::string::npos) << why;
  }
  // A readable number that is too high is pulled down to 6, while the unreadable "six" above is
  // refused.
  EXPECT_EQ(tableConfigFor(settings, {{"max_players", "9"}})->maxPlayers, 6) << "clamped";
  // 80 rupees are 8000 paise, and 8000 / 80 gives 100 paise a point.
  EXPECT_EQ(tableConfigFor(settings, {{"entry_fee", "80"}})->pointValuePaise, 100) << "points: fee / 80";
}

// A points table holds 80 points' worth from each player, the most a deal can cost him: a
// drop, a wrong show or a Jodi bonus that could make a deal cost more would pay out money
// nobody put in.
TEST(TableConfigTest, PenaltiesBeyondTheHoldStopStartUp) {
  // The defaults must pass first; otherwise the rows below could fail for a reason other than the
  // one value they change.
  EXPECT_EQ(TableSettings{}.validateTable(), "");
  struct Case {
    // A plain function pointer, so the lambdas in the rows cannot capture anything.
    void (*set)(TableSettings&);
    const char* named;
  };
  const Case cases[] = {
      {[](TableSettings& s) { s.firstDropPoints = 81; }, "firstDropPoints"},
      {[](TableSettings& s) { s.middleDropPoints = -1; }, "middleDropPoints"},
      {[](TableSettings& s) { s.firstDropPoints201 = 90; }, "firstDropPoints201"},
      {[](TableSettings& s) { s.middleDropPoints201 = 100; }, "middleDropPoints201"},
      {[](TableSettings& s) { s.wrongShowPoints = 120; }, "wrongShowPoints"},
      {[](TableSettings& s) { s.jodiBonusPoints = -10; }, "jodiBonusPoints"},
  };
  for (const Case& c : cases) {
    TableSettings settings;
    c.set(settings);
    EXPECT_NE(settings.validateTable().find(c.named), std::string::npos) << c.named;
  }
  TableSettings edge;
  // Both ends of the range are allowed: 80 passes where 81 fails, and 0 passes where -1 fails.
  edge.wrongShowPoints = 80;
  edge.firstDropPoints = 0;
  EXPECT_EQ(edge.validateTable(), "") << "the full count and a free drop are allowed";
}

TEST(TableConfigTest, MoneyIsIntegerPaiseAndSharesAddUp) {
  EXPECT_EQ(formatPaise(4000), "40.00");
  EXPECT_EQ(formatPaise(-1250), "-12.50");
  EXPECT_EQ(formatPaise(5), "0.05");
  EXPECT_EQ(parseRupees("12.5"), 1250);
  EXPECT_EQ(parseRupees("0.05"), 5);
  // Exponent notation is refused, although a floating-point parser would read it as 1000.
  EXPECT_FALSE(parseRupees("1e3"));
  // 1001 * 1000 / 10000 is 100.1, and the fraction is dropped.
  EXPECT_EQ(houseShare(1001, 1000), 100) << "rounded down";
  // 1001 / 3 is 333 with 2 left over, so the first two shares get one paisa more.
  EXPECT_EQ(shareOut(1001, 3), (std::vector<std::int64_t>{334, 334, 333}));
  EXPECT_EQ(shareOut(1000, 3), (std::vector<std::int64_t>{334, 333, 333}));
  // The small prizes cover fewer paise than shares: 1 among 3 must still add up to 1.
  for (std::int64_t prize : {0, 1, 2, 999, 1001, 123457}) {
    for (std::size_t k = 1; k <= 3; ++k) {
      const auto shares = shareOut(prize, k);
      // The 64-bit start value makes accumulate add in 64 bits; a plain 0 would sum in int.
      EXPECT_EQ(std::accumulate(shares.begin(), shares.end(), std::int64_t{0}), prize);
      EXPECT_LE(shares.front() - shares.back(), 1);
    }
  }
}

}  // namespace
}  // namespace tp::table::test
