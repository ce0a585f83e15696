// Tables on real programs: a master server and a game server with the table logic started as
// child processes on loopback, and one person at the table through the project's own client
// library, who knows only what the server sends. Computer players fill the other seats.

#include "tests/e2e/ChildProcess.hpp"
#include "tests/e2e/LinkedServers.hpp"
#include "table/DealAudit.hpp"

#include "common/json/JsonRecord.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/SteadyClock.hpp"
#include "net/client/Client.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/Room.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"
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
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/SortCards.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tp::table::test {
namespace {

using namespace Velmora::Rummy;
using Corvane::test::ChildProcess;
namespace fs = std::filesystem;

// How the person plays its turns.
enum class Style {
  DrawAndThrow,  // draws from the closed deck and throws the drawn card
  WrongShow,     // draws, then finishes and declares its hand as sorted (not a valid show)
  Passive,       // lets the clock run out
};

// One seat as a headless client sees it: its hand from the table information and the echoes.
struct SeenTable {
  // Set by sitDown and compared with the player ids in messages, which is how the person's own
  // echoes are told from the other seat's.
  std::string me;
  Style style = Style::DrawAndThrow;
  // Holds 13 cards between turns and 14 from the echo of the own draw until a card is thrown or
  // put down to finish.
  std::vector<std::string> hand;
  // Entries are only appended, so a test can keep an index or the current size as a mark and later
  // look only at what arrived after it.
  std::vector<std::pair<std::string, std::string>> heard;  // (type, json)
  // True from sending a draw until its echo arrives, so that a repeated full-time tick does not
  // send a second draw.
  bool drawing = false;
  std::string lastTurnId;

  [[nodiscard]] int count(const std::string& type) const {
    return static_cast<int>(std::count_if(heard.begin(), heard.end(), [&](auto& m) { return m.first == type; }));
  }
  // Searches from the newest message backwards. Callers that dereference the result directly have
  // first waited for such a message.
  [[nodiscard]] std::optional<std::string> lastOf(const std::string& type) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
      if (it->first == type) return it->second;
    }
    return std::nullopt;
  }
  // Counts only the results flagged isGameOver, so an update_result sent while a deal is still
  // open does not count as a finished deal.
  [[nodiscard]] int finalResults() const {
    int n = 0;
    for (const auto& [type, text] : heard) {
      if (type == "update_result" && json::fromJson<UpdateResult>(text)->isGameOver) ++n;
    }
    return n;
  }

  // Serves both TableInfo and TableUpdate, since it needs nothing but their players. The hand is
  // replaced rather than merged, which corrects any drift from the echoes; if the person has no
  // row, the hand stays as it was.
  template <class Record>
  void adoptTable(const Record& table) {
    for (const auto& p : table.players) {
      if (p.playerServerId != me) continue;
      // The 14-card grouping is filled while a drawn card is held, so it takes precedence;
      // otherwise the 13-card one describes the hand.
      const std::string& text = p.PlayerCardGroups14.empty() ? p.PlayerCardGroups13 : p.PlayerCardGroups14;
      auto groups = convertStringtoLL(text);
      // Cleared before the parse result is looked at, so a grouping that cannot be read leaves an
      // empty hand instead of a stale one.
      hand.clear();
      if (groups) {
        for (const auto& g : *groups) hand.insert(hand.end(), g.begin(), g.end());
      }
    }
  }

  // The whole reaction of the person: table records reset the hand, echoes adjust it, and the
  // clock starts a turn. Requests are sent from inside the handler, and the hand mostly changes
  // when the server's echo confirms them.
  void onMessage(Corvane::Room& room, const std::string& type, const std::string& text) {
    // Recorded before any handling, because the branches below return early for messages about
    // other players and the tests count those too.
    heard.emplace_back(type, text);
    if (type == "table_info") adoptTable(*json::fromJson<TableInfo>(text));
    if (type == "board_update") adoptTable(*json::fromJson<TableUpdate>(text));
    if (type == "draw_card") {
      const auto draw = *json::fromJson<MadePlay>(text);
      if (draw.playerId != me) return;
      hand.push_back(draw.CardFromDeck);
      drawing = false;
      throwOrShow(room, draw.CardFromDeck);
    }
    if (type == "drop_card") {
      const auto drop = *json::fromJson<CardRemove>(text);
      // Erases a single element, so a second card of the same name stays in the hand. It also
      // covers a card the server threw for the person.
      if (drop.playerId == me) hand.erase(std::find(hand.begin(), hand.end(), drop.Cardname));
    }
    if (type == "clock") {
      const auto clock = *json::fromJson<Clock>(text);
      // The last ticks are left alone, since a request sent then could reach the table after the
      // turn has already passed on.
      if (clock.PlayerId != me || style == Style::Passive || clock.ClockTime <= 1) return;
      // Only the tick that opens a clock starts a draw: with a 3-second turn, 3 of 3 draws and 2
      // of 3 does nothing. The size check keeps a person already holding 14 cards from drawing
      // again.
      if (clock.ClockTime == clock.Totaltime && hand.size() == 13 && !drawing) {
        MadePlay draw;
        draw.type = "draw_card";
        draw.playerId = me;
        draw.isDrawFromDeck = true;
        draw.cardGroups = convertLLtoString(SortCards(hand));
        // Set before sending, so the flag already holds whatever arrives next.
        drawing = true;
        room.sendData(json::toJson(draw), Corvane::ConnectionProtocols::TCP);
      }
    }
  }

  // Called from the echo of the own draw, when the hand has 14 cards including the drawn one.
  void throwOrShow(Corvane::Room& room, const std::string& card) {
    if (style == Style::WrongShow) {
      FinishCards finish;
      finish.type = "finish_cards";
      finish.playerId = me;
      finish.Cardname = card;
      // Names the last group of the sorted hand, counted while the drawn card is still in it: five
      // groups give "0_4".
      finish.cardpos = "0_" + std::to_string(SortCards(hand).size() - 1);
      room.sendData(json::toJson(finish), Corvane::ConnectionProtocols::TCP);
      // No handler removes a card on finish_cards, so it is taken out here. The declaration below
      // must be built from the remaining 13 cards.
      hand.erase(std::find(hand.begin(), hand.end(), card));
      DeclareCards declare;
      declare.type = "declare_cards";
      declare.playerId = me;
      declare.cardGroups = convertLLtoString(SortCards(hand));
      // Sent without waiting for the finish to be echoed; TCP keeps the two in order, so the table
      // sees the finish first.
      room.sendData(json::toJson(declare), Corvane::ConnectionProtocols::TCP);
      return;
    }
    // The hand is not touched here: the card leaves it when the drop_card echo arrives, so the
    // local hand follows what the server accepted.
    CardRemove drop;
    drop.type = "drop_card";
    drop.playerId = me;
    drop.Cardname = card;
    drop.cardpos = "0_0";
    room.sendData(json::toJson(drop), Corvane::ConnectionProtocols::TCP);
  }
};

// Gives each test its own pair of server processes, its own directory and a fresh client. A test
// sets the style if it needs one, calls sitDown, and then waits through pumpUntil, which is what
// runs the client's frames and the presence pings.
class TableE2eTest : public ::testing::Test {
 protected:
  static constexpr const char* kLinkSecret = "table-e2e-link-secret-0123";

  void SetUp() override {
    // The process id and test name keep tests that run at the same time from sharing files.
    dir = fs::temp_directory_path() / ("tp-table-e2e-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory kept from an earlier run could hold an old audit log, whose first line would
    // then be read as this run's.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Real seconds pass here, so the clocks are cut to a few seconds or less. The alert clock has
    // to stay shorter than the turn clock, as 1 is to 3; the settings test at the end shows equal
    // values being refused.
    auto servers = Corvane::test::startLinkedServers(TP_GAME_SERVER, TP_MASTER_SERVER, dir, kLinkSecret,
                                                     {"--turn-seconds",
                                                      "3",
                                                      "--alert-clock-seconds",
                                                      "1",
                                                      "--extra-time-seconds",
                                                      "0",
                                                      "--finish-seconds",
                                                      "3",
                                                      "--declare-seconds",
                                                      "3",
                                                      "--inactive-seconds",
                                                      "1",
                                                      "--prepare-seconds",
                                                      "0.2",
                                                      "--deal-animation-seconds",
                                                      "0.2",
                                                      "--result-pause-seconds",
                                                      "0.2",
                                                      "--next-game-seconds",
                                                      "1",
                                                      "--next-game-seconds-pool",
                                                      "1",
                                                      "--close-after-game-seconds",
                                                      "0.5",
                                                      "--force-close-seconds",
                                                      "0.5",
                                                      "--bot-think-min-seconds",
                                                      "0.01",
                                                      "--bot-think-max-seconds",
                                                      "0.03",
                                                      "--bot-first-drop-points",
                                                      "0",
                                                      "--audit-log-path",
                                                      (dir / "audit.log").string()});
    // Moved into the fixture before the port checks, so TearDown still stops both processes when
    // one of those checks fails.
    game = std::move(servers.game);
    master = std::move(servers.master);
    gamePort = servers.gamePort;
    ASSERT_GT(gamePort, 0) << game->log();
    masterPort = servers.masterPort;
    ASSERT_GT(masterPort, 0) << master->log();

    Corvane::NetworkChecker::attachFrameLoop(loop);
    // The client's listening is driven by frames. A test that waits by sleeping instead of calling
    // pumpUntil stops driving it.
    loop.addFrameHook([] { Corvane::Client::StartListning(); });
    // Only the master's address is given here; the connection to the game server follows from the
    // room the master finds.
    Corvane::Client::Initialize("", "127.0.0.1", masterPort);
  }

  // The client's state is static and would carry over into the next test, so it is reset first,
  // with the socket workers drained before the thread manager and shared variables go. The servers
  // are stopped after their client is gone.
  void TearDown() override {
    Corvane::Client::reset();
    Corvane::detail::SocketWorkers::drainForTests();
    Corvane::ThreadManager::reset();
    Corvane::SharedVariables::reset();
    if (master) {
      // Requires a clean exit, so a server that fails while shutting down fails the test even if
      // its body passed.
      EXPECT_EQ(master->stop(), 0) << master->log();
    }
    if (game) {
      EXPECT_EQ(game->stop(), 0) << game->log();
    }
    // Comes after the exit checks so that their failures count too. A failed test keeps its logs,
    // and setting TP_KEEP to any value keeps them after a pass.
    if (!HasFailure() && !std::getenv("TP_KEEP")) fs::remove_all(dir);
  }

  // Runs frames until the condition holds or the time is up, resting up to 2 ms between them when
  // there is no work. The condition is tested after each frame, so it sees what that frame's
  // handlers changed, and it may be called very many times.
  bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      loop.runFrame();
      keepAlive();
      if (done()) return true;
      (void)Corvane::ThreadManager::WaitForWork(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The client's presence ping, every second.
  void keepAlive() {
    // Silent until sitDown has a room and turns pinging on; the reconnection test turns it off to
    // play an absent person.
    if (!room || !pinging) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPing < std::chrono::seconds(1)) return;
    lastPing = now;
    GameSyncTime ping;
    ping.type = "player_connected";
    ping.PlayerID = seen.me;
    room->sendData(json::toJson(ping), Corvane::ConnectionProtocols::TCP);
  }

  // Connects "alice" through the master, seats her in a table with these parameters and
  // waits for the first deal.
  bool sitDown(const std::map<std::string, std::string>& parameters) {
    // Must match the name used to connect, because the table's messages identify the person by it.
    seen.me = "alice";
    Corvane::Client::ConnectToServer("127.0.0.1", masterPort, {}, true, "alice");
    if (!pumpUntil([] { return Corvane::Client::isMasterConnected() && Corvane::Client::MyID() == "alice"; }, 10))
      return false;
    // Registered before the first search, so a join that comes quickly is not missed.
    Corvane::GameRooms::OnRoomJoined.add([&](std::shared_ptr<Corvane::Room> joined) { room = std::move(joined); });
    // The master matches players only once its link to the game server is up: ask again
    // until a room is found.
    for (int attempt = 0; attempt < 10 && !room; ++attempt) {
      // The parameters must contain max_players, or at() throws. Each attempt gets up to a second,
      // so the search gives up after about ten.
      Corvane::GameRooms::FindRoom(parameters, std::stoi(parameters.at("max_players")), 1, 30, 10);
      pumpUntil([&] { return room != nullptr; }, 1.0);
    }
    // Having the room and being connected to the game server are separate conditions, and both are
    // needed before anything is sent to the table.
    if (!pumpUntil([&] { return room && Corvane::Client::isGameServerConnected(); }, 10)) return false;
    // Only the types listed here reach seen.heard; for any other type count() stays at zero
    // however often the server sends it.
    for (const char* type :
         {"table_info", "board_update", "clock", "draw_card", "drop_card", "finish_cards", "fold_player",
          "update_result", "animate_declare", "update_first_turn", "finish_clock", "declare_clock", "wait_clock",
          "inactive_clock", "close_msg", "private_close_room", "rejoin_player", "player_left"}) {
      const std::string name = type;
      room->AddPermanentResponseListener(
          name, Corvane::OnServerResponse(
                    this, name, [this, name](const std::string& text) { seen.onMessage(*room, name, text); }));
    }
    pinging = true;
    // Asked for explicitly, so the hand does not depend on a message that went out before the
    // listeners were attached.
    TableInfo ask;
    ask.type = "table_info";
    ask.playerId = "alice";
    room->sendData(json::toJson(ask), Corvane::ConnectionProtocols::TCP);
    // The hand stays empty until a table record carries the person's cards, so 13 cards show that
    // the first deal has been made.
    return pumpUntil([&] { return seen.hand.size() == 13; }, 15);
  }

  fs::path dir;
  std::unique_ptr<ChildProcess> game;
  std::unique_ptr<ChildProcess> master;
  int gamePort = 0;
  int masterPort = 0;
  tp::engine::SteadyClock clock;
  // Built from clock, which therefore has to be declared before it.
  tp::engine::FrameLoop loop{clock};
  std::shared_ptr<Corvane::Room> room;
  SeenTable seen;
  bool pinging = false;
  std::chrono::steady_clock::time_point lastPing{};
};

TEST_F(TableE2eTest, APersonAndAComputerPlayerPlayAPointsDealToTheEnd) {
  ASSERT_TRUE(sitDown({{"game_type", "points"}, {"max_players", "2"}, {"wait_time", "1"}})) << game->log();
  ASSERT_TRUE(pumpUntil([&] { return seen.finalResults() >= 1; }, 60)) << game->log();
  const auto result = *json::fromJson<UpdateResult>(*seen.lastOf("update_result"));
  ASSERT_EQ(result.players.size(), 2u);
  EXPECT_EQ(result.players[0].playerServerId, "alice");
  EXPECT_TRUE(result.players[1].isBot);
  // Either side may win a random deal, so the test asks only for exactly one winner.
  EXPECT_EQ(std::count_if(result.players.begin(), result.players.end(),
                          [](const PlayerData& p) { return p.playerResult == "Winner"; }),
            1);
  // The audit line of the deal replays against the commitment the deal started with.
  const auto start = *json::fromJson<TableInfo>(*seen.lastOf("table_info"));
  // The audit line is written by another process and may appear slightly after the result, hence
  // the wait.
  ASSERT_TRUE(pumpUntil([&] { return fs::exists(dir / "audit.log"); }, 5));
  std::ifstream audit(dir / "audit.log");
  std::string line;
  ASSERT_TRUE(std::getline(audit, line));
  const auto record = *json::fromJson<DealRecord>(line);
  EXPECT_EQ(record.commitment, start.StartToken);
  // Recomputing the commitment from the recorded table, deal, salt and card order ties that order
  // to the token sent out at the start of the deal.
  EXPECT_EQ(dealCommitment(record.table, record.deal, record.salt, record.order), record.commitment);
  // The log reveals the salt and the full card order, so only its owner may read or write it.
  EXPECT_EQ((fs::status(dir / "audit.log").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
}

// The person shows wrong every time it can: 80 points a deal take it past 101.
TEST_F(TableE2eTest, APoolGameRunsToEliminationWithTheWrongShowPenalty) {
  // Set before sitDown, because the first turn can begin as soon as the listeners are attached.
  seen.style = Style::WrongShow;
  ASSERT_TRUE(sitDown({{"game_type", "pool"}, {"pool_limit", "101"}, {"max_players", "2"}, {"wait_time", "1"}}))
      << game->log();
  ASSERT_TRUE(pumpUntil(
      [&] {
        auto last = seen.lastOf("update_result");
        return last && json::fromJson<UpdateResult>(*last)->isPoolRummyCompleted;
      },
      60))
      << game->log();
  const auto result = *json::fromJson<UpdateResult>(*seen.lastOf("update_result"));
  EXPECT_EQ(result.players[0].playerResult, "Eliminated");
  EXPECT_GE(result.players[0].TotalPoints, 101);
  EXPECT_LT(result.players[1].TotalPoints, 101);
  // Two wrong shows are enough to go out, 80 + 80 = 160, but a deal the computer player wins first
  // costs the hand's count instead. So at least one is required, not an exact number.
  int wrongShows = 0;
  for (const auto& [type, text] : seen.heard) {
    if (type != "fold_player") continue;
    const auto fold = *json::fromJson<FoldRound>(text);
    if (fold.playerId != "alice") continue;
    EXPECT_TRUE(fold.isInvalidDeclare);
    EXPECT_EQ(fold.points, 80);
    ++wrongShows;
  }
  EXPECT_GE(wrongShows, 1);
  // The closing messages follow the last result after a pause, and each must come exactly once.
  EXPECT_TRUE(pumpUntil([&] { return seen.count("close_msg") == 1 && seen.count("private_close_room") == 1; }, 10));
}

TEST_F(TableE2eTest, ADealsGameEndsAfterItsDeals) {
  seen.style = Style::WrongShow;
  ASSERT_TRUE(sitDown({{"game_type", "deals"}, {"deal_count", "2"}, {"max_players", "2"}, {"wait_time", "1"}}))
      << game->log();
  ASSERT_TRUE(pumpUntil([&] { return seen.finalResults() >= 2; }, 60)) << game->log();
  const auto result = *json::fromJson<UpdateResult>(*seen.lastOf("update_result"));
  EXPECT_TRUE(result.isDealRummyCompleted);
  EXPECT_EQ(result.roundIndex, 2);
  // Whatever one side loses the other gains, so the sum stays at 320: a player at 80 means the
  // other has 240.
  EXPECT_EQ(result.players[0].TotalPoints + result.players[1].TotalPoints, 2 * 160) << "chips only move";
  EXPECT_EQ(result.players[1].playerResult, "Winner");
}

TEST_F(TableE2eTest, APlayerWhoLetsTheClockRunOutIsDroppedAfterThreeTurns) {
  seen.style = Style::Passive;
  ASSERT_TRUE(sitDown({{"game_type", "points"}, {"max_players", "2"}, {"wait_time", "1"}})) << game->log();
  // The deal is random: the computer player may win one before the person's third timeout, and
  // the table then deals again, so the person's drop is awaited over up to three deals.
  std::optional<FoldRound> fold;
  std::size_t foldAt = 0;
  ASSERT_TRUE(pumpUntil(
      [&] {
        // Rescans from the start on each call and stops at the person's first fold, keeping its
        // position for the search for the result below.
        for (std::size_t i = 0; i < seen.heard.size() && !fold; ++i) {
          const auto& [type, text] = seen.heard[i];
          if (type == "fold_player" && json::fromJson<FoldRound>(text)->playerId == "alice") {
            fold = json::fromJson<FoldRound>(text);
            foldAt = i;
          }
        }
        // Ends the wait on the third finished deal as well, so bad luck is reported by the
        // assertion below instead of by a timeout.
        return fold.has_value() || seen.finalResults() >= 3;
      },
      150))
      << game->log();
  ASSERT_TRUE(fold) << "the computer player won three deals before the person's third timeout";
  EXPECT_EQ(fold->points, 40);
  EXPECT_FALSE(fold->isInvalidDeclare);
  EXPECT_GE(seen.count("inactive_clock"), 1) << "the person was asked whether it is there";
  // Deals finished before the drop left their own results in heard, and a later deal may add more.
  // The first one after the fold belongs to the deal in which the person dropped.
  const auto resultAfterFold = [&]() -> std::optional<std::string> {
    for (std::size_t i = foldAt + 1; i < seen.heard.size(); ++i) {
      if (seen.heard[i].first == "update_result") return seen.heard[i].second;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(pumpUntil([&] { return resultAfterFold().has_value(); }, 10));
  EXPECT_EQ(json::fromJson<UpdateResult>(*resultAfterFold())->players[0].playerResult, "Middle Drop");
}

TEST_F(TableE2eTest, APlayerWhoDropsItsConnectionMidDealGetsItsTableBack) {
  ASSERT_TRUE(
      sitDown({{"game_type", "points"}, {"max_players", "2"}, {"wait_time", "1"}, {"remove_player_time", "30"}}))
      << game->log();
  ASSERT_TRUE(pumpUntil([&] { return seen.count("drop_card") >= 2; }, 20)) << "a turn or two was played";
  const std::vector<std::string> before = seen.hand;
  // Stopped first, since the room object outlives the connection and keepAlive would go on sending
  // through it.
  pinging = false;
  Corvane::NetworkChecker::DisconnectGameServerConnection();
  ASSERT_TRUE(pumpUntil([] { return !Corvane::Client::isGameServerConnected(); }, 5));
  pumpUntil([] { return false; }, 1.0);  // a second away, inside the grace period
  // Emptied so that a full hand later can only come from the server's records and not from before
  // the break.
  seen.hand.clear();
  // Separates the answer to the request below from any board_update heard before the break.
  const std::size_t mark = seen.heard.size();
  // Goes straight to the game server under the same name, without the master or a new room search;
  // the existing room and its listeners are used again.
  Corvane::NetworkChecker::ConnectMultiple("127.0.0.1", gamePort, {}, false, "alice");
  ASSERT_TRUE(pumpUntil([] { return Corvane::Client::isGameServerConnected(); }, 10));
  ASSERT_TRUE(pumpUntil([&] { return seen.count("rejoin_player") >= 1; }, 10)) << game->log();
  pinging = true;
  ServerBase ask;
  ask.type = "board_update";
  room->sendData(json::toJson(ask), Corvane::ConnectionProtocols::TCP);
  ASSERT_TRUE(pumpUntil(
      [&] {
        for (std::size_t i = mark; i < seen.heard.size(); ++i) {
          if (seen.heard[i].first == "board_update") return true;
        }
        return false;
      },
      10));
  const auto tu = *json::fromJson<TableUpdate>(*seen.lastOf("board_update"));
  ASSERT_EQ(tu.players.size(), 2u);
  // The break may fall before or after the person's draw, so both sizes are right.
  EXPECT_TRUE(tu.players[0].playerCards.size() == 13 || tu.players[0].playerCards.size() == 14);
  EXPECT_EQ(seen.hand.size(), tu.players[0].playerCards.size()) << "the hand is rebuilt from the grouping";
  EXPECT_TRUE(tu.players[1].playerCards.empty());
  EXPECT_EQ(tu.droppedCards, tu.cardHistory->openDeck);
  // Play goes on to the end of the deal from the rebuilt table.
  EXPECT_TRUE(pumpUntil([&] { return seen.finalResults() >= 1; }, 60)) << game->log();
}

// Needs only the game server, which should refuse to start, so it does without the fixture and the
// master.
TEST(TableServerSettingsE2e, ABadTableSettingStopsStartUpWithOneLineNamingIt) {
  const fs::path log = fs::temp_directory_path() / ("tp-table-bad-" + std::to_string(::getpid()) + ".log");
  const fs::path config = fs::temp_directory_path() / ("tp-table-bad-" + std::to_string(::getpid()) + ".json");
  {
    // The enclosing block closes the stream, so the file is complete before a child process reads
    // it.
    std::ofstream out(config);
    out << R"({"linkSecret": "0123456789abcdef-link"})";
  }
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
  // Each case pairs arguments with the setting name the message must contain, in the configuration
  // file's spelling and not the option's. The first has an alert clock as long as the turn, 10 and
  // 10; the last asks for 20000 basis points, which is 200 percent.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--turn-seconds", "10", "--alert-clock-seconds", "10"}, "alertClockSeconds"},
      {{"--room-logic", "chess"}, "roomLogic"},
      {{"--backend-server-secret", "0123456789abcdef0123"}, "backendServerSecret"},
      {{"--house-share-basis-points", "20000"}, "houseShareBasisPoints"},
  };
  for (const auto& [args, named] : cases) {
    std::vector<std::string> all{"--config", config.string()};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess program(TP_GAME_SERVER, all, log.string());
    // A refused setting ends the program with status 2, distinct from the 0 expected of a normal
    // stop.
    EXPECT_EQ(program.wait(), 2) << named;
    const std::string text = program.log();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(named), std::string::npos) << text;
    EXPECT_EQ(text.find("0123456789abcdef0123"), std::string::npos) << "the secret is not echoed";
  }
  fs::remove(log);
  fs::remove(config);
}

}  // namespace
}  // namespace tp::table::test
