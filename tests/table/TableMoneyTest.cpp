// Paid tables against a scripted back end on loopback: the identity check binds the claimed
// user to the connection, every seated player's entry is confirmed before the deal, a refused
// or unreachable debit starts nothing and leaves nothing charged, and the settlement (payouts,
// then the result) adds up to the entries and survives a restart through the journal.

#include "tests/support/HeldClockWait.hpp"
#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/TempFolder.hpp"
#include "tests/table/TableFixture.hpp"

#include "engine/services/system/CurlHttpClient.hpp"
#include "rummy/net/CloseMsg.hpp"
#include "rummy/net/PlayerInfo.hpp"
#include "rummy/net/PrivateCloseRoom.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "table/ServerApi.hpp"
#include "table/SettlementJournal.hpp"
#include "table/Settler.hpp"

#include <gmock/gmock.h>

#include <functional>

namespace tp::table::test {
namespace {

using namespace Velmora::Rummy;
using ::testing::HasSubstr;

// startMoney() gives this value to the back-end client, and the first test expects it after
// "Bearer " in the Authorization header of each request the server recorded.
constexpr const char* kSecret = "server-secret-0123456789";

TableSettings moneySettings() {
  TableSettings settings = fastSettings();
  // Turns last thirty virtual seconds, whatever fastSettings() says. The function returns a copy,
  // so a test can change further fields, such as prepareSeconds, without touching the others.
  settings.turnSeconds = 30;
  return settings;
}

// The "amount" of each player in a result report, by user id.
std::map<std::string, std::string> resultAmounts(const std::string& body) {
  std::map<std::string, std::string> amounts;
  const boost::json::value report = boost::json::parse(body);
  for (const auto& player : report.at("players").as_array()) {
    const auto& row = player.as_object();
    // The amounts stay text, so a comparison also checks the two decimals: "0.00" does not equal
    // "0". at() throws when a row lacks a field, which fails the test instead of comparing an
    // empty amount.
    amounts[std::string(row.at("userId").as_string())] = std::string(row.at("amount").as_string());
  }
  return amounts;
}

// Every payout of a game, by user id.
std::map<std::string, std::string> payoutAmounts(const std::vector<tp::test::RecordedRequest>& payouts) {
  std::map<std::string, std::string> paid;
  for (const auto& p : payouts) {
    const auto body = boost::json::parse(p.body).as_object();
    // A second payout to the same user overwrites the first here. A test that has to notice a
    // double payment must count the requests as well, as the points test does.
    paid[std::string(body.at("userId").as_string())] = std::string(body.at("amount").as_string());
  }
  return paid;
}

// Runs a Table against a scripted HTTP server. SetUp() registers two profiles and opens the
// journal, startMoney() builds the client, the API and the settler, and paidTable() hands the last
// two to a table. A test then reads the game id, registers the replies for it, seats players with
// sitDown() and lets virtual time and real replies proceed through runUntil(). The order matters:
// the replies are tied to a path that contains the game id, and sitDown() needs a table to join.
class TableMoneyTest : public TableFixture {
 protected:
  void SetUp() override {
    for (const char* user : {"u-alice", "u-bob"}) {
      // The raw string pieces join around the user id. For u-alice the body reads
      // {"userId":"u-alice","displayName":"N u-alice","avatar":3,"balance":"100.00"}; the free
      // table test expects that name and avatar. Any further user, such as u-carol, needs a reply
      // of its own in the test.
      backend.on("GET", std::string("/server/v1/players/") + user)
          .reply(200, std::string(R"({"userId":")") + user + R"(","displayName":"N )" + user +
                          R"(","avatar":3,"balance":"100.00"})");
    }
    // The journal is opened here and not in startMoney(), so it stays the same when a test builds
    // the other three objects a second time to play a restart.
    journal = std::make_unique<SettlementJournal>((folder.path() / "journal.db").string());
    startMoney();
  }

  // Builds from the bottom up, because each object is given a reference to the one made before it:
  // the API uses the client, the settler uses the API and the journal. Whoever replaces them must
  // take them down in the opposite order.
  void startMoney() {
    // The client takes its time from the test clock, so no time passes for it while runUntil()
    // holds that clock for a reply.
    http = std::make_unique<tp::engine::CurlHttpClient>([this] { return clock.now(); });
    api = std::make_unique<ServerApi>(backend.url(), kSecret, *http, 5, 2);
    settler = std::make_unique<Settler>(*journal, *api, loop);
  }

  void paidTable(const std::map<std::string, std::string>& parameters, TableSettings settings = moneySettings()) {
    // The fixed seed makes the toss and the cards repeat from run to run. The tests still ask the
    // table who holds the turn, so their expectations do not depend on the number chosen.
    random = std::make_unique<SeededRandom>(11);
    auto config = tableConfigFor(settings, parameters);
    // Stops on parameters that give no configuration or a free table. Otherwise the mistake would
    // surface much later, as entry requests that never arrive.
    ASSERT_TRUE(config && config->paid());
    // Twenty frames a second are 50 ms a frame, the same as the step by which runUntil() advances
    // the clock.
    loop.setTargetFrameRate(20);
    // The table gets plain pointers to the API and the settler, so it does not own them and
    // startMoney() must have run before.
    table = std::make_unique<Table>(*config, "R7", room, loop, *random, nullptr, TableMoney{api.get(), settler.get()});
    room.table = table.get();
  }

  // Virtual time for the table (up to `virtualSeconds` in 50 ms steps), real time for the back
  // end's replies: the clock stands still while a request is on its way.
  bool runUntil(const std::function<bool()>& done, double virtualSeconds = 60) {
    // The limit in virtual seconds becomes a number of steps: 60 / 0.05 = 1200. The real-time
    // limit of 30 seconds is separate and covers replies that do not come while the clock is held.
    // The tests take the result as whether `done` came true within these limits.
    return tp::test::pollWithClockHeld(done, {.http = *http,
                                              .step = [&] { advance(0.05); },
                                              .hold = [&] { http->poll(); },
                                              .maxSteps = static_cast<std::size_t>(virtualSeconds / 0.05),
                                              .realSeconds = 30.0});
  }

  // Two identities are in play: `id` names the connection and is used in table messages and for
  // turnHolder(), while `user` is the back end's id and appears in request paths and bodies.
  // Keeping them apart lets a test claim one user from two connections, as alice2 does with
  // u-alice.
  void sitDown(const std::string& id, const std::string& user) {
    join(id);
    sendText(id, "update_player_info",
             R"({"type":"update_player_info","playerId":")" + user + R"(","playerToken":"tok-)" + id + R"("})");
  }

  std::string entries(const std::string& gameId) const { return "/server/v1/games/" + gameId + "/entries"; }

  // The back end takes every entry of 3.35, payout and result of `gameId`; alice and bob sit down.
  void seatTwoWhoseMoneyCallsPass(const std::string& gameId) {
    // The balances are scripted, not computed by the server: 100.00 less the fee of 3.35 is 96.65,
    // and a share of 3.02 on top makes 99.67. Both players get the same answers, although one
    // share is a paisa smaller.
    backend.on("POST", entries(gameId)).reply(200, R"({"entryId":"5","balance":"96.65"})");
    backend.on("POST", "/server/v1/games/" + gameId + "/payouts").reply(200, R"({"payoutId":"9","balance":"99.67"})");
    backend.on("POST", "/server/v1/games/" + gameId + "/result").reply(200, R"({"recorded":true})");
    // The replies are registered before anyone sits down, since the second player fills a table
    // for two and the entries can then go out.
    sitDown("alice", "u-alice");
    sitDown("bob", "u-bob");
  }

  // Members are destroyed in reverse order of declaration, so the settler goes before the API and
  // the journal it refers to, the API before its client, and the journal before the folder that
  // holds its file. Keep this order when adding a member.
  tp::test::HttpFixtureServer backend;
  tp::test::TempFolder folder;
  std::unique_ptr<SettlementJournal> journal;
  std::unique_ptr<tp::engine::CurlHttpClient> http;
  std::unique_ptr<ServerApi> api;
  std::unique_ptr<Settler> settler;
};

TEST_F(TableMoneyTest, ADealIsPaidOutOnceAndTheMoneyAddsUp) {
  paidTable({{"game_type", "points"}, {"point_value", "0.10"}, {"max_players", "2"}});
  // The id has to be known before the game starts, because the replies below are registered under
  // paths that contain it.
  const std::string gameId = table->gameIdFor(1);
  // The hold is 8.00, which is 80 points at 0.10 each, so a balance of 100.00 drops to 92.00.
  backend.on("POST", entries(gameId)).reply(200, R"({"entryId":"5","balance":"92.00"})");
  backend.on("POST", "/server/v1/games/" + gameId + "/payouts").reply(200, R"({"payoutId":"9","balance":"98.00"})");
  backend.on("POST", "/server/v1/games/" + gameId + "/result").reply(200, R"({"recorded":true})");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; })) << table->stateText();
  EXPECT_EQ(backend.requestsTo("POST", entries(gameId)).size(), 2u);
  EXPECT_EQ(last<PlayerInfo>("alice", "update_player_balance").playerBalance, "92.00");
  for (const auto& request : backend.requests()) {
    EXPECT_EQ(request.header("Authorization").value_or(""), std::string("Bearer ") + kSecret);
    // Comparing with `lookup` tests both directions at once: a request for a player's profile must
    // carry the token, and an entry must not.
    const bool lookup = request.path.find("/players/") != std::string::npos;
    EXPECT_EQ(request.header("X-Player-Token").has_value(), lookup) << "the token goes to the identity check only";
  }
  // The first player drops at once: 20 points at 0.10 = 2.00 into the pot, 10 % to the house.
  const std::string first = table->turnHolder();
  // The toss decides who starts, so the expected amounts below are tied to the turn holder and not
  // to a name.
  const std::string other = first == "alice" ? "bob" : "alice";
  ASSERT_EQ(sendText(first, "fold_player", R"({"type":"fold_player"})"), Table::Outcome::Accepted);
  ASSERT_TRUE(
      runUntil([&] { return backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").size() == 1; }));
  const auto payouts = backend.requestsTo("POST", "/server/v1/games/" + gameId + "/payouts");
  ASSERT_EQ(payouts.size(), 2u);
  // The two payouts of 6.00 and 9.80 and the house's 0.20 add up to 16.00, the two holds of 8.00.
  // The map is not const because operator[] is used on it: a user who was not paid reads as an
  // empty string and fails the comparison.
  std::map<std::string, std::string> paid = payoutAmounts(payouts);
  EXPECT_EQ(paid["u-" + first], "6.00") << "hold 8.00 less the 2.00 lost";
  EXPECT_EQ(paid["u-" + other], "9.80") << "hold 8.00 and the pot less the house's 0.20";
  const auto result = backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").front();
  EXPECT_THAT(result.body, HasSubstr(R"("gameType":"points")"));
  EXPECT_THAT(result.body, HasSubstr(R"("tableId":"R7")"));
  // The report carries winnings, as the player's statistics add them up: the pot less the
  // house's share, not the returned hold; nothing for the loser.
  EXPECT_EQ(resultAmounts(result.body),
            (std::map<std::string, std::string>{{"u-" + first, "0.00"}, {"u-" + other, "1.80"}}));
  EXPECT_EQ(backend.requests().back().path, "/server/v1/games/" + gameId + "/result") << "the result goes last";
  // The condition is never true, so this lets two more virtual seconds pass, in which a repeated
  // payout would show up in the count below. The false result is expected and not checked.
  runUntil([] { return false; }, 2);
  EXPECT_EQ(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/payouts").size(), 2u) << "paid once";
  EXPECT_EQ(settler->pendingCount(), 0u);
}

TEST_F(TableMoneyTest, APoolSplitPaysEachShareToThePaisaAndShowsItInTheResult) {
  TableSettings settings = moneySettings();
  settings.splitMinPoints101 = 0;  // the first pause offers a split
  settings.nextGameSecondsPool = 10;
  // Fees of 3.35: a pool of 6.70, the house's 10 % is 0.67 (0.670 rounded down), a prize of 6.03
  // that two cannot share evenly: the extra paisa goes to the one with fewer points.
  paidTable({{"game_type", "pool"}, {"entry_fee", "3.35"}, {"max_players", "2"}}, settings);
  const std::string gameId = table->gameIdFor(1);
  seatTwoWhoseMoneyCallsPass(gameId);
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; })) << table->stateText();
  const std::string dropper = table->turnHolder();
  const std::string other = dropper == "alice" ? "bob" : "alice";
  ASSERT_EQ(sendText(dropper, "fold_player", R"({"type":"fold_player"})"), Table::Outcome::Accepted);
  // The table offers the split after the first deal, once the drop has ended it. Both players must
  // have been shown an amount, which is compared below with what is really paid.
  ASSERT_TRUE(runUntil([&] { return !to(dropper, "split_reward_allowed").empty(); }));
  // In paise, 603 shared by two is 301 each with one left over. The dropper has just taken the
  // points for his drop, so the other player has fewer and is offered 302.
  EXPECT_EQ(last<SplitReward>(other, "split_reward_allowed").rewardAmount, "3.02") << "the share he will be paid";
  EXPECT_EQ(last<SplitReward>(dropper, "split_reward_allowed").rewardAmount, "3.01");
  for (const std::string& id : {dropper, other})
    ASSERT_EQ(sendText(id, "split_reward", R"({"type":"split_reward","playerId":")" + id + R"("})"),
              Table::Outcome::Accepted);
  ASSERT_TRUE(
      runUntil([&] { return backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").size() == 1; }));
  const std::map<std::string, std::string> shares{{"u-" + other, "3.02"}, {"u-" + dropper, "3.01"}};
  EXPECT_EQ(payoutAmounts(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/payouts")), shares)
      << "6.03 paid out beside the house's 0.67: the 6.70 of fees exactly";
  // The reported amounts equal the payouts here, because the fees went into the pool and no hold
  // is returned. In the points game the two differ: 9.80 is paid, but 1.80 is reported.
  EXPECT_EQ(resultAmounts(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").front().body), shares);
  const auto final = last<UpdateResult>(other, "update_result");
  EXPECT_TRUE(final.isPoolRummyCompleted);
  // These rows are keyed by the connection id, unlike the payouts and the report, which carry the
  // back end's user id.
  for (const auto& row : final.players)
    EXPECT_EQ(row.amount, row.playerServerId == other ? "3.02" : "3.01") << "the result shows the share paid";
}

TEST_F(TableMoneyTest, ADealsGameTiedOnChipsSharesThePrizeInSeatOrder) {
  paidTable({{"game_type", "deals"}, {"deal_count", "2"}, {"entry_fee", "3.35"}, {"max_players", "2"}});
  const std::string gameId = table->gameIdFor(1);
  seatTwoWhoseMoneyCallsPass(gameId);
  // Each drops at once in the deal he starts: 20 chips go one way, then back.
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; })) << table->stateText();
  const std::string first = table->turnHolder();
  const std::string second = first == "alice" ? "bob" : "alice";
  ASSERT_EQ(sendText(first, "fold_player", R"({"type":"fold_player"})"), Table::Outcome::Accepted);
  // The pause between the two deals is the moment to read the chips: the first drop has been
  // counted and the second deal has not begun. Waiting for the Turn phase first would be wrong, as
  // the later step needs to see the new deal start.
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Pause; }));
  EXPECT_EQ(table->totalPointsOf(first), 140) << "160 chips less the 20 of the drop";
  EXPECT_EQ(table->totalPointsOf(second), 180);
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; }));
  ASSERT_EQ(table->turnHolder(), second) << "no toss after the first deal: the next player starts";
  ASSERT_EQ(sendText(second, "fold_player", R"({"type":"fold_player"})"), Table::Outcome::Accepted);
  ASSERT_TRUE(
      runUntil([&] { return backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").size() == 1; }));
  // The second drop undoes the first: 180 less 20 and 140 plus 20 both give 160, the chips each
  // player started with.
  EXPECT_EQ(table->totalPointsOf(first), 160);
  EXPECT_EQ(table->totalPointsOf(second), 160);
  // Equal chips: both win and share 6.03; the odd paisa goes to the first seat.
  const std::map<std::string, std::string> shares{{"u-alice", "3.02"}, {"u-bob", "3.01"}};
  EXPECT_EQ(payoutAmounts(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/payouts")), shares);
  const std::string report = backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").front().body;
  EXPECT_EQ(resultAmounts(report), shares);
  EXPECT_THAT(report, HasSubstr(R"("gameType":"deals_2")"));
  // With a tie there is no loser, so "won":false must not appear for either player. The amounts
  // alone would not show this, since they say nothing about that flag.
  EXPECT_THAT(report, ::testing::Not(HasSubstr(R"("won":false)")));
  const auto final = last<UpdateResult>("alice", "update_result");
  EXPECT_TRUE(final.isDealRummyCompleted);
  for (const auto& row : final.players) {
    EXPECT_EQ(row.playerResult, "Winner") << row.playerServerId;
    EXPECT_EQ(row.amount, row.playerServerId == "alice" ? "3.02" : "3.01");
    EXPECT_EQ(row.totalAmount, "0.00") << "even on chips against the start";
  }
}

TEST_F(TableMoneyTest, APlayerWhoLeavesBeforeTheDealGetsHisHoldBack) {
  TableSettings settings = moneySettings();
  settings.prepareSeconds = 5;  // time to leave between the confirmed hold and the deal
  paidTable({{"game_type", "points"}, {"point_value", "0.10"}, {"max_players", "3"}}, settings);
  // SetUp() registers profiles for alice and bob alone, so carol's must be in place before she
  // sits down and her identity is looked up.
  backend.on("GET", "/server/v1/players/u-carol")
      .reply(200, R"({"userId":"u-carol","displayName":"N u-carol","avatar":1,"balance":"100.00"})");
  const std::string gameId = table->gameIdFor(1);
  backend.on("POST", entries(gameId)).reply(200, R"({"entryId":"5","balance":"92.00"})");
  backend.on("POST", "/server/v1/games/" + gameId + "/payouts").reply(200, R"({"payoutId":"9","balance":"98.00"})");
  backend.on("POST", "/server/v1/games/" + gameId + "/refunds").reply(200, R"({"balance":"100.00"})");
  backend.on("POST", "/server/v1/games/" + gameId + "/result").reply(200, R"({"recorded":true})");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  sitDown("carol", "u-carol");
  // Three entry requests at the server are not enough, because a request counts as soon as it
  // arrives. Carol's balance of 92.00 shows that her hold was confirmed to the table, which is the
  // case meant here. The check for an empty list comes first because there may be no message to
  // read yet.
  ASSERT_TRUE(runUntil([&] {
    return backend.requestsTo("POST", entries(gameId)).size() == 3 && !to("carol", "update_player_balance").empty() &&
           last<PlayerInfo>("carol", "update_player_balance").playerBalance == "92.00";
  }));
  // Guards the set-up: if the deal had begun already, her leaving would be a drop out of a running
  // game and not a departure before it.
  ASSERT_EQ(table->phase(), Table::Phase::Preparing);
  ASSERT_EQ(sendText("carol", "player_left", R"({"type":"player_left","playerId":"carol"})"), Table::Outcome::Accepted);
  // Two players remain, which is enough, so the deal goes ahead under the same game id and carol's
  // entry is settled apart from it as a refund.
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; })) << table->stateText();
  ASSERT_EQ(sendText(table->turnHolder(), "fold_player", R"({"type":"fold_player"})"), Table::Outcome::Accepted);
  ASSERT_TRUE(
      runUntil([&] { return backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").size() == 1; }));
  // 24.00 held: 6.00 and 9.80 paid out, 0.20 to the house, and carol's 8.00 back.
  const auto refunds = backend.requestsTo("POST", "/server/v1/games/" + gameId + "/refunds");
  ASSERT_EQ(refunds.size(), 1u);
  EXPECT_THAT(refunds.front().body, HasSubstr("u-carol"));
  EXPECT_EQ(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/payouts").size(), 2u);
  EXPECT_THAT(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/result").front().body,
              ::testing::Not(HasSubstr("u-carol")));
}

// The back end answers a repeated entry of a game with its first answer, even once that entry
// is refunded: a start whose fees went back must charge the next start under a new game id.
TEST_F(TableMoneyTest, AStartWhoseFeesWentBackChargesTheNextUnderANewGame) {
  paidTable({{"game_type", "pool"}, {"entry_fee", "10.00"}, {"max_players", "3"}});
  backend.on("GET", "/server/v1/players/u-carol")
      .reply(200, R"({"userId":"u-carol","displayName":"N u-carol","avatar":1,"balance":"100.00"})");
  const std::string firstId = table->gameIdFor(1);
  // The delayed reply keeps both fees on their way long enough for bob to leave before either is
  // confirmed.
  backend.on("POST", entries(firstId)).reply(200, R"({"entryId":"5","balance":"90.00"})").delay(0.3);
  backend.on("POST", "/server/v1/games/" + firstId + "/refunds").reply(200, R"({"balance":"100.00"})");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  // Waits for the requests to arrive, not for their answers, so that bob leaves between the two.
  ASSERT_TRUE(runUntil([&] { return backend.requestsTo("POST", entries(firstId)).size() == 2; }));
  // bob goes while his fee is on its way: one player is left, both fees go back.
  ASSERT_EQ(sendText("bob", "player_left", R"({"type":"player_left","playerId":"bob"})"), Table::Outcome::Accepted);
  // Two refunds are expected although bob left before his fee was confirmed: a debit that succeeds
  // after the player has gone must still be given back.
  ASSERT_TRUE(runUntil([&] {
    return table->phase() == Table::Phase::Waiting &&
           backend.requestsTo("POST", "/server/v1/games/" + firstId + "/refunds").size() == 2;
  }));
  // The same argument now yields another id, so an id read before the refunds must not be used for
  // the next start. The new one is read here, before carol sits down and makes a second start
  // possible.
  const std::string secondId = table->gameIdFor(1);
  ASSERT_NE(secondId, firstId);
  backend.on("POST", entries(secondId)).reply(200, R"({"entryId":"6","balance":"90.00"})");
  sitDown("carol", "u-carol");
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; }, 120)) << table->stateText();
  EXPECT_EQ(backend.requestsTo("POST", entries(secondId)).size(), 2u) << "alice and carol, charged afresh";
  EXPECT_EQ(backend.requestsTo("POST", entries(firstId)).size(), 2u) << "nothing more under the refunded game";
}

TEST_F(TableMoneyTest, AStartLeftBeforeTheDealRefundsAndStartsAgainUnderANewGame) {
  TableSettings settings = moneySettings();
  settings.prepareSeconds = 5;  // time to leave between the confirmed fees and the deal
  paidTable({{"game_type", "pool"}, {"entry_fee", "10.00"}, {"max_players", "3"}}, settings);
  backend.on("GET", "/server/v1/players/u-carol")
      .reply(200, R"({"userId":"u-carol","displayName":"N u-carol","avatar":1,"balance":"100.00"})");
  const std::string firstId = table->gameIdFor(1);
  backend.on("POST", entries(firstId)).reply(200, R"({"entryId":"5","balance":"90.00"})");
  backend.on("POST", "/server/v1/games/" + firstId + "/refunds").reply(200, R"({"balance":"100.00"})");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  // Both fees are confirmed before bob leaves, unlike in the test above, where they are still on
  // their way. Each balance of 90.00 is 100.00 less the fee of 10.00.
  ASSERT_TRUE(runUntil([&] {
    return !to("bob", "update_player_balance").empty() &&
           last<PlayerInfo>("bob", "update_player_balance").playerBalance == "90.00" &&
           last<PlayerInfo>("alice", "update_player_balance").playerBalance == "90.00";
  }));
  ASSERT_EQ(table->phase(), Table::Phase::Preparing);
  ASSERT_EQ(sendText("bob", "player_left", R"({"type":"player_left","playerId":"bob"})"), Table::Outcome::Accepted);
  ASSERT_TRUE(runUntil([&] {
    return table->phase() == Table::Phase::Waiting &&
           backend.requestsTo("POST", "/server/v1/games/" + firstId + "/refunds").size() == 2;
  })) << table->stateText();
  const std::string secondId = table->gameIdFor(1);
  ASSERT_NE(secondId, firstId);
  backend.on("POST", entries(secondId)).reply(200, R"({"entryId":"6","balance":"90.00"})");
  sitDown("carol", "u-carol");
  // Lies far enough in the past that the first pass of the loop sends the messages at once.
  double lastPing = -100;
  // The condition has a side effect: it is evaluated again and again while time advances, and so
  // serves to send the presence messages too. The check on lastPing limits them to about one per
  // virtual second instead of one per 50 ms step.
  ASSERT_TRUE(runUntil(
      [&] {
        if (clock.now() - lastPing >= 1) {  // alice stays present through the long wait
          lastPing = clock.now();
          sendText("alice", "player_connected", R"({"type":"player_connected","PlayerID":"alice"})");
          sendText("carol", "player_connected", R"({"type":"player_connected","PlayerID":"carol"})");
        }
        return table->phase() == Table::Phase::Turn;
      },
      120))
      << table->stateText();
  EXPECT_EQ(backend.requestsTo("POST", entries(secondId)).size(), 2u);
}

TEST_F(TableMoneyTest, ARefusedDebitUnseatsThePlayerAndNoDealStarts) {
  paidTable({{"game_type", "points"}, {"point_value", "0.10"}, {"max_players", "2"}});
  const std::string gameId = table->gameIdFor(1);
  // The reply is the same whoever asks, so both players are refused and nobody is left to start a
  // game with.
  backend.on("POST", entries(gameId)).reply(402, R"({"error":"insufficient_funds"})");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  ASSERT_TRUE(runUntil([&] { return !to("bob", "private_close_room").empty(); }));
  EXPECT_EQ(last<PrivateCloseRoom>("bob", "private_close_room").msg, "Insufficient Balance.");
  EXPECT_EQ(last<PrivateCloseRoom>("alice", "private_close_room").msg, "Insufficient Balance.");
  // The order is left open because either refusal may be handled first. The matcher also fails if
  // a player is removed twice.
  EXPECT_THAT(room.removed, ::testing::UnorderedElementsAre("alice", "bob"));
  EXPECT_TRUE(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/refunds").empty()) << "nothing was charged";
}

TEST_F(TableMoneyTest, AClosedRoomRefundsTheUnfinishedDeal) {
  paidTable({{"game_type", "points"}, {"point_value", "0.10"}, {"max_players", "2"}});
  const std::string gameId = table->gameIdFor(1);
  backend.on("POST", entries(gameId)).reply(200, R"({"entryId":"5","balance":"92.00"})");
  backend.on("POST", "/server/v1/games/" + gameId + "/refunds").reply(200, R"({"balance":"100.00"})");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; }));
  // The notice to the players is sent within this call, so it can be checked straight away. The
  // refunds are requests to the back end and need runUntil(); an empty pending list shows that
  // they have been answered.
  table->roomDestroyed();
  EXPECT_THAT(last<PrivateCloseRoom>("alice", "private_close_room").msg, HasSubstr("refunded"));
  ASSERT_TRUE(runUntil([&] { return settler->pendingCount() == 0; }));
  const auto refunds = backend.requestsTo("POST", "/server/v1/games/" + gameId + "/refunds");
  ASSERT_EQ(refunds.size(), 2u);
  EXPECT_TRUE(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/payouts").empty());
}

TEST_F(TableMoneyTest, AnUnreachableBackEndStartsNothingAndChargesNothing) {
  paidTable({{"game_type", "pool"}, {"entry_fee", "10.00"}, {"max_players", "2"}});
  const std::string gameId = table->gameIdFor(1);
  // A 503 says nothing about a player's money, so the players are told that the game could not
  // start. The 402 in the refused-debit test leads to "Insufficient Balance." instead.
  backend.on("POST", entries(gameId)).reply(503, "");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  ASSERT_TRUE(runUntil([&] { return !to("alice", "close_msg").empty(); }));
  EXPECT_EQ(last<CloseMsg>("alice", "close_msg").MSg, "The game could not start. No amount has been charged.");
  EXPECT_EQ(table->phase(), Table::Phase::Waiting);
  EXPECT_EQ(backend.requestsTo("POST", entries(gameId)).size(), 4u) << "two tries each";
  EXPECT_TRUE(backend.requestsTo("POST", "/server/v1/games/" + gameId + "/refunds").empty());
}

TEST_F(TableMoneyTest, APayoutTheBackEndRateLimitsIsSentAgainNotDropped) {
  // No table is involved here: the test drives the settler directly, with a call built by hand.
  // Its path lacks the leading /server/v1/, which is added before the request reaches the server.
  backend.on("POST", "/server/v1/games/G-1/payouts").reply(429, R"({"status":false})");
  settler->recordEntry({"G-1", "u-alice", 1000});
  JournalCall payout{0, "G-1", "payout", "u-alice", "games/G-1/payouts", R"({"userId":"u-alice","amount":"9.00"})"};
  settler->settle("G-1", {payout});
  // Three requests are more than the two tries an entry gets, so the payout has outlived that
  // limit. It also remains pending, as the next check shows, until the back end accepts it.
  ASSERT_TRUE(runUntil([&] { return backend.requestsTo("POST", "/server/v1/games/G-1/payouts").size() >= 3; }));
  EXPECT_EQ(settler->pendingCount(), 1u);
  backend.on("POST", "/server/v1/games/G-1/payouts").reply(200, R"({"payoutId":"1","balance":"9.00"})");
  ASSERT_TRUE(runUntil([&] { return settler->pendingCount() == 0; }));
}

TEST_F(TableMoneyTest, ARestartResumesTheSettlementAndRefundsUnsettledGames) {
  backend.on("POST", "/server/v1/games/G-1/payouts").reply(503, "");
  settler->recordEntry({"G-1", "u-alice", 1000});
  // G-2 has an entry but is never passed to settle(), so it stands for a game cut short by the
  // stop. On resume() it is refunded, while G-1 continues with its payout.
  settler->recordEntry({"G-2", "u-bob", 1000});
  JournalCall payout{0, "G-1", "payout", "u-alice", "games/G-1/payouts", R"({"userId":"u-alice","amount":"9.00"})"};
  JournalCall result{0, "G-1", "result", "", "games/G-1/result", R"({"tableId":"R7"})"};
  settler->settle("G-1", {payout, result});
  // The second payout request shows that the first failure has been dealt with, so the result had
  // its chance to be sent and was held back.
  ASSERT_TRUE(runUntil([&] { return backend.requestsTo("POST", "/server/v1/games/G-1/payouts").size() >= 2; }));
  EXPECT_TRUE(backend.requestsTo("POST", "/server/v1/games/G-1/result").empty()) << "the result waits for the payout";
  // The process stops; a new one on the same journal, with the back end back.
  settler.reset();
  api.reset();
  http.reset();
  // Clears what was recorded before the stop, so the count and the positions checked below cover
  // the new run alone.
  backend.clearRequests();
  backend.on("POST", "/server/v1/games/G-1/payouts").reply(200, R"({"payoutId":"1","balance":"9.00"})");
  backend.on("POST", "/server/v1/games/G-1/result").reply(200, R"({"recorded":true})");
  backend.on("POST", "/server/v1/games/G-2/refunds").reply(200, R"({"balance":"10.00"})");
  startMoney();
  settler->resume();
  ASSERT_TRUE(runUntil([&] { return settler->pendingCount() == 0; }));
  const auto requests = backend.requests();
  // Exactly three requests: the payout and the result of G-1 in the order given to settle(), then
  // the refund of G-2. A fourth would mean that a settled game was refunded too or that a call was
  // repeated.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].path, "/server/v1/games/G-1/payouts");
  EXPECT_EQ(requests[0].body, payout.body) << "the same body, so the back end's idempotency holds";
  EXPECT_EQ(requests[1].path, "/server/v1/games/G-1/result");
  EXPECT_EQ(requests[2].path, "/server/v1/games/G-2/refunds");
  EXPECT_THAT(requests[2].body, HasSubstr("u-bob"));
}

TEST_F(TableMoneyTest, AnInvalidSessionOrASecondSeatOfOneUserIsTurnedAway) {
  paidTable({{"game_type", "points"}, {"point_value", "0.10"}, {"max_players", "3"}});
  backend.on("GET", "/server/v1/players/u-mallory").reply(403, R"({"error":"invalid_session"})");
  sitDown("bob", "u-bob");
  sitDown("mallory", "u-mallory");
  ASSERT_TRUE(runUntil([&] { return !to("mallory", "private_close_room").empty(); }));
  EXPECT_EQ(last<PrivateCloseRoom>("mallory", "private_close_room").msg,
            "Your session is not valid. Please sign in again.");
  sitDown("alice", "u-alice");
  // The balance message shows that alice's identity has been confirmed, so the second connection
  // meets a user who is already known at the table.
  ASSERT_TRUE(runUntil([&] { return !to("alice", "update_player_balance").empty(); }));
  sitDown("alice2", "u-alice");
  ASSERT_TRUE(runUntil([&] { return !to("alice2", "private_close_room").empty(); }));
  EXPECT_EQ(last<PrivateCloseRoom>("alice2", "private_close_room").msg, "You are already at this table.");
  // A user id that could change the request path never reaches the back end.
  const std::size_t before = backend.requests().size();
  sitDown("eve", "../admin");
  EXPECT_EQ(backend.requests().size(), before);
  // There is no runUntil() before this check, so the refusal has to come within sitDown() itself,
  // without waiting for the back end.
  EXPECT_EQ(last<PrivateCloseRoom>("eve", "private_close_room").msg,
            "Your session is not valid. Please sign in again.");
}

TEST_F(TableMoneyTest, AFreeTableNamesPlayersFromTheirProfileAndPlaysOnWithoutIt) {
  random = std::make_unique<SeededRandom>(3);
  auto config = tableConfigFor(fastSettings(), {{"max_players", "3"}});
  ASSERT_TRUE(config && !config->paid());
  // Built by hand because paidTable() insists on a paid table. The API is passed for the profile
  // lookups, but there is no settler, as a free table has nothing to settle.
  table = std::make_unique<Table>(*config, "R8", room, loop, *random, nullptr, TableMoney{api.get(), nullptr});
  room.table = table.get();
  // Replaces the profile that SetUp() registered for bob, so his lookup fails while alice's
  // succeeds.
  backend.on("GET", "/server/v1/players/u-bob").reply(503, "");
  sitDown("alice", "u-alice");
  sitDown("bob", "u-bob");
  ASSERT_TRUE(runUntil([&] { return table->phase() == Table::Phase::Turn; }));
  const auto start = last<TableInfo>("alice", "table_info");
  // Two people sit at a table for three, and the remaining seat is filled by a computer player,
  // which the isBot check below confirms.
  ASSERT_EQ(start.players.size(), 3u);
  EXPECT_EQ(start.players[0].playerName, "N u-alice");
  EXPECT_EQ(start.players[0].avtarIndex, 3);
  EXPECT_EQ(start.players[1].playerName, "Player bob") << "no profile: the fallback name";
  EXPECT_TRUE(start.players[2].isBot);
  EXPECT_TRUE(backend.requestsTo("POST", "/server/v1/games/" + table->gameIdFor(1) + "/entries").empty())
      << "a free table charges nothing";
}

}  // namespace
}  // namespace tp::table::test
