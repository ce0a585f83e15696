// The table screen against the real reference table server: a master server and a game
// server run as child processes on loopback; a headless client joins a points table through
// the master, computer players fill the other seats, and the client plays through its own
// screen (the table player's taps and drags on the engine's input, its moves chosen with the
// hand optimizer).

#include "tests/e2e/ChildProcess.hpp"
#include "tests/e2e/LinkedServers.hpp"
#include "rummy/autoplay/TableScreenPlayer.hpp"

#include "app/DialogBoxController.hpp"
#include "app/GeneralFX.hpp"
#include "common/json/JsonRecord.hpp"
#include "engine/core/SteadyClock.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "net/client/Client.hpp"
#include "net/client/Client_manager.hpp"
#include "net/client/ConnectionData.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/Room.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/OnDragObjectHandler.hpp"
#include "rummy/net/CheckRoom.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/results/DealSelection_Result.hpp"
#include "rummy/results/ResultManager.hpp"
#include "rummy/results/ResultPanelManager.hpp"
#include "rummy/rooms/MultipleRoomsHandler.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/GameScene.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"
#include "app/SoundsManager.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace Velmora::Rummy::test {
namespace {

using Corvane::test::ChildProcess;
using tp::engine::Vec2;
namespace fs = std::filesystem;

std::vector<std::string> sortedCards(const CardGroups& groups) {
  std::vector<std::string> cards;
  for (const auto& group : groups) cards.insert(cards.end(), group.begin(), group.end());
  std::sort(cards.begin(), cards.end());
  return cards;
}

class TableScreenE2eTest : public ::testing::Test {
 protected:
  static constexpr const char* kLinkSecret = "table-screen-e2e-secret-42";
  inline static const std::map<std::string, std::string> kPointsTable{
      {"game_type", "points"}, {"max_players", "2"}, {"wait_time", "1"}};

  // The table rules beside the short clocks: here computer players never drop.
  [[nodiscard]] virtual std::vector<std::string> tableRules() const { return {"--bot-first-drop-points", "0"}; }

  void SetUp() override {
    dir = fs::temp_directory_path() / ("tp-table-screen-e2e-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> arguments{"--turn-seconds",           "15",
                                       "--alert-clock-seconds",    "2",
                                       "--extra-time-seconds",     "0",
                                       "--finish-seconds",         "8",
                                       "--declare-seconds",        "3",
                                       "--inactive-seconds",       "2",
                                       "--prepare-seconds",        "0.2",
                                       "--deal-animation-seconds", "0.2",
                                       "--result-pause-seconds",   "0.2",
                                       "--next-game-seconds",      "30",
                                       "--bot-think-min-seconds",  "0.01",
                                       "--bot-think-max-seconds",  "0.03",
                                       "--audit-log-path",         (dir / "audit.log").string()};
    const std::vector<std::string> rules = tableRules();
    arguments.insert(arguments.end(), rules.begin(), rules.end());
    auto servers = Corvane::test::startLinkedServers(TP_GAME_SERVER, TP_MASTER_SERVER, dir, kLinkSecret, arguments);
    game = std::move(servers.game);
    master = std::move(servers.master);
    const int gamePort = servers.gamePort;
    ASSERT_GT(gamePort, 0) << game->log();
    masterPort = servers.masterPort;
    ASSERT_GT(masterPort, 0) << master->log();

    LocalVariable::reset();
    LocalPlayer::reset();
    RummyLocalVariable::reset();
    OnDragObjectHandler::reset();
    LocalVariable::serverID = "alice";
    auto& holder = world.createObject("GeneralManager");
    holder.markPersistent();
    holder.addComponent<GeneralFX>(headless.services());
    auto& seated = world.createObject("TablePlayer");
    seated.markPersistent();
    player = &seated.addComponent<TableScreenPlayer>(pointer);
    seated.setActive(false);
    GameSceneSetup setup;
    setup.send = [this](const std::string& json) {
      sent.push_back(boost::json::parse(json).as_object().at("type").as_string().c_str());
      if (auto joined = Corvane::GameRooms::GetActiveRoom()) joined->sendData(json, Corvane::ConnectionProtocols::TCP);
    };
    setup.closeTable = [this] { ++closed; };
    GameScene::Register(world, headless.services(), setup);

    Corvane::NetworkChecker::attachFrameLoop(world.loop());
    world.loop().addFrameHook([] { Corvane::Client::StartListning(); });
    Corvane::Client::Initialize("", "127.0.0.1", masterPort);
  }

  void TearDown() override {
    Corvane::Client::reset();
    Corvane::detail::SocketWorkers::drainForTests();
    Corvane::ThreadManager::reset();
    Corvane::SharedVariables::reset();
    Corvane::GameRooms::reset();
    if (master) {
      EXPECT_EQ(master->stop(), 0) << master->log();
    }
    if (game) {
      EXPECT_EQ(game->stop(), 0) << game->log();
    }
    if (!HasFailure()) fs::remove_all(dir);
    LocalVariable::reset();
    RummyLocalVariable::reset();
  }

  // Frames on the real clock (the servers keep real time) until `done`; while playing, the
  // player makes its moves inside them.
  bool play(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      frame();
      if (done()) return true;
    }
    return false;
  }
  void frame() {
    world.loop().runFrame();
    (void)Corvane::ThreadManager::WaitForWork(std::chrono::milliseconds(2));
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) frame();
  }

  // Joins a two-seat table (points unless the room data says otherwise) through the master
  // and opens the table screen.
  bool sitDown(const std::map<std::string, std::string>& roomData = kPointsTable) {
    Corvane::Client::ConnectToServer("127.0.0.1", masterPort, {}, true, "alice");
    stage = "connecting to the master server";
    if (!play([] { return Corvane::Client::isMasterConnected() && Corvane::Client::MyID() == "alice"; }, 20))
      return false;
    std::shared_ptr<Corvane::Room> joined;
    // Heard only while sitting down: `joined` lives no longer (a later join opens a table).
    const auto listening =
        Corvane::GameRooms::OnRoomJoined.add([&](std::shared_ptr<Corvane::Room> r) { joined = std::move(r); });
    Corvane::GameRooms::FindRoom(roomData, 2, 1, 30, 10);
    stage = "joining a room on the game server";
    const bool sat = play([&] { return joined && Corvane::Client::isGameServerConnected(); }, 20);
    Corvane::GameRooms::OnRoomJoined.remove(listening);
    if (!sat) return false;
    room = joined;
    world.screens().load(GameScene::kName);
    frames(2);
    for (const char* type : {"board_update", "clock", "update_result", "finish_clock", "declare_clock", "finish_cards",
                             "animate_declare", "drop_player", "fold_player"}) {
      const std::string name = type;
      room->AddResponseListener(
          name, Corvane::OnServerResponse(this, "test " + name,
                                          [this, name](const std::string& t) { heard.emplace_back(name, t); }));
    }
    playing(true);
    stage = "waiting for the deal";
    return play([&] { return seat(0).hand.playerCards.size() == 13 && !table().isSorting; }, 20);
  }

  [[nodiscard]] MultiplayeScenetable& table() const {
    return *world.find("RoomManager")->getComponent<MultiplayeScenetable>();
  }
  [[nodiscard]] MultiplayerSceneManager& manager() const {
    return *world.find("RoomManager")->getComponent<MultiplayerSceneManager>();
  }
  [[nodiscard]] MultiplayerScenePlayer& seat(int index) const { return *manager().Players[index]; }
  [[nodiscard]] bool shown(const char* path) const {
    const tp::engine::GameObject* object = world.find(path);
    return object != nullptr && object->activeInHierarchy();
  }
  Vec2 centreOf(const char* path) const { return world.find(path)->transform().worldRect().center(); }
  [[nodiscard]] int count(const std::string& type) const {
    return static_cast<int>(std::count(sent.begin(), sent.end(), type));
  }
  [[nodiscard]] std::optional<std::string> lastHeard(const std::string& type) const {
    for (auto it = heard.rbegin(); it != heard.rend(); ++it) {
      if (it->first == type) return it->second;
    }
    return std::nullopt;
  }
  [[nodiscard]] bool dealOver() const {
    for (const auto& [type, text] : heard) {
      if (type == "update_result" && tp::json::fromJson<UpdateResult>(text)->isGameOver) return true;
    }
    return false;
  }

  // What the player sent and heard, for a failure message.
  [[nodiscard]] std::string story() const {
    std::string text = "sent:";
    for (const auto& type : sent) text += " " + type;
    text += "\nplayed:";
    for (const auto& move : player->moves()) text += " " + move;
    text += "\nheard:";
    std::string last;
    for (const auto& [type, json] : heard) {
      if (type == "clock" && last == "clock") continue;
      text += " " + type;
      last = type;
    }
    return text;
  }

  void tap(Vec2 at) {
    pointer.click(at);
    frame();
  }
  // The player plays the table in front, between the frames, while this is on.
  void playing(bool on) { player->gameObject().setActive(on); }

  std::unique_ptr<ChildProcess> game;
  std::unique_ptr<ChildProcess> master;
  fs::path dir;
  int masterPort = 0;
  tp::engine::SteadyClock clock;
  mutable tp::engine::World world{clock, {1920.0f, 1080.0f}};
  tp::engine::PointerInput pointer{world};
  tp::engine::HeadlessServices headless{[this] { return clock.now(); }};
  tp::engine::ServicesFrameHook frameHook{world.loop(), headless.services()};
  std::shared_ptr<Corvane::Room> room;
  TableScreenPlayer* player = nullptr;
  std::vector<std::string> sent;
  std::vector<std::pair<std::string, std::string>> heard;
  int closed = 0;
  std::string stage;  // what sitDown was doing, for a failure message
};

TEST_F(TableScreenE2eTest, AClientPlaysAPointsDealThroughItsScreenToTheServersResult) {
  ASSERT_TRUE(sitDown()) << stage << "\n" << game->log() << master->log();
  EXPECT_EQ(seat(0).PlayerToken, "alice");
  EXPECT_FALSE(seat(1).PlayerToken.empty());
  ASSERT_TRUE(play([&] { return dealOver(); }, 90)) << game->log();
  frames(10);
  EXPECT_GE(count("draw_card"), 1);
  EXPECT_GE(count("drop_card") + count("finish_cards"), 1);
  EXPECT_EQ(count("declare_cards"), 1) << story();
  const auto result = *tp::json::fromJson<UpdateResult>(*lastHeard("update_result"));
  EXPECT_EQ(std::count_if(result.players.begin(), result.players.end(),
                          [](const PlayerData& p) { return p.playerResult == "Winner"; }),
            1);
  EXPECT_TRUE(shown("Canvas/ResultPanel"));
  EXPECT_EQ(manager().RoundsResult.count(result.roundIndex), 1u);
  // The panel's rows are the server's result, and the round list shows the round again.
  const auto& panel = *world.find("RoomManager/Panels")->getComponent<ResultPanelManager>();
  const auto rows = [&] {
    std::vector<std::pair<std::string, std::string>> read;
    for (const auto& row : panel.ResultRows) {
      if (row->gameObject().activeSelf()) read.emplace_back(row->Name->text, row->Result->text);
    }
    return read;
  };
  std::vector<std::pair<std::string, std::string>> expected;
  for (const PlayerData& p : result.players) expected.emplace_back(p.playerName, p.playerResult);
  EXPECT_EQ(rows(), expected);
  tap(centreOf("Canvas/ResultPanel/RoundsBtn"));
  ASSERT_TRUE(play([&] { return shown("Canvas/ResultPanel/RoundList") && !panel.rounds->isAnimating(); }, 5));
  tap(centreOf("Canvas/ResultPanel/RoundList/Buttons/Round1"));
  frames(3);
  EXPECT_EQ(world.find("Canvas/ResultPanel/SelectedRound")->getComponent<tp::engine::Text>()->text, "ROUND 1");
  EXPECT_EQ(rows(), expected);
}

// A pool 101 game takes several deals: the loser of each adds its points, and the game ends
// once one player is left under the limit. The computer player drops at once from a poor hand
// and a drop costs 60, so the game takes a few deals; whoever wins them (the deals are
// random), the end dialog names the player the server's result leaves in the game.
class PoolTableScreenE2eTest : public TableScreenE2eTest {
 protected:
  [[nodiscard]] std::vector<std::string> tableRules() const override {
    return {"--bot-first-drop-points",  "40", "--first-drop-points",        "60",
            "--next-game-seconds-pool", "1",  "--close-after-game-seconds", "60"};
  }
};

TEST_F(PoolTableScreenE2eTest, AClientPlaysAPoolGameToItsEndAndTheDialogNamesTheServersWinner) {
  ASSERT_TRUE(sitDown({{"game_type", "pool"}, {"pool_limit", "101"}, {"max_players", "2"}, {"wait_time", "1"}}))
      << stage << "\n"
      << game->log() << master->log();
  const auto finalResults = [&] {
    std::vector<UpdateResult> read;
    for (const auto& [type, text] : heard) {
      if (type != "update_result") continue;
      auto result = tp::json::fromJson<UpdateResult>(text);
      if (result && result->isGameOver) read.push_back(std::move(*result));
    }
    return read;
  };
  const auto gameOver = [&] {
    const auto results = finalResults();
    return !results.empty() && results.back().isPoolRummyCompleted;
  };
  ASSERT_TRUE(play(gameOver, 150)) << story() << "\n" << game->log();
  const std::vector<UpdateResult> deals = finalResults();
  const UpdateResult& last = deals.back();
  EXPECT_GE(deals.size(), 2u) << "nobody reaches 101 points in one deal";
  // The player kept on screen played legitimately: every show it made was valid.
  for (const UpdateResult& deal : deals) {
    for (const PlayerData& p : deal.players) {
      if (p.playerServerId == "alice") {
        EXPECT_NE(p.playerResult, "Wrong Show") << story();
      }
    }
  }
  for (const std::string& move : player->moves()) EXPECT_EQ(move.find("failed"), std::string::npos) << story();

  // The server's winner is the one player its last result leaves under the limit.
  std::vector<const PlayerData*> left;
  for (const PlayerData& p : last.players) {
    if (p.TotalPoints < 101) left.push_back(&p);
  }
  ASSERT_EQ(left.size(), 1u) << *lastHeard("update_result");
  const std::string expected =
      left[0]->playerServerId == "alice" ? "You have won the game." : left[0]->playerName + " has won the game.";
  const auto& panel = *world.find("RoomManager/Panels")->getComponent<ResultPanelManager>();
  ASSERT_TRUE(play([&] { return static_cast<bool>(panel.endPopup); }, 5)) << *lastHeard("update_result");
  EXPECT_EQ(panel.endPopup->message->text, expected);
  EXPECT_EQ(manager().waitClockText->text, ResultPanelManager::kGameEnded);

  // The player closes the dialog, opens the round list and reopens round 1: the rows are the
  // first deal's, with that deal's running totals.
  ASSERT_TRUE(play([&] { return panel.endPopup->Box->transform().localScale.x >= 1.0f; }, 5));
  tap(panel.endPopup->OkBtn->transform().worldRect().center());
  ASSERT_TRUE(play([&] { return !panel.endPopup; }, 5));
  const auto rows = [&] {
    std::vector<std::array<std::string, 3>> read;
    for (const auto& row : panel.ResultRows) {
      if (row->gameObject().activeSelf()) read.push_back({row->Name->text, row->Result->text, row->Amount->text});
    }
    return read;
  };
  const auto rowsOf = [](const UpdateResult& result) {
    std::vector<std::array<std::string, 3>> read;
    for (const PlayerData& p : result.players)
      read.push_back({p.playerName, p.playerResult, std::to_string(p.TotalPoints)});
    return read;
  };
  EXPECT_EQ(panel.Result_LastCol->text, "TOTAL POINTS");
  EXPECT_EQ(rows(), rowsOf(last));
  tap(centreOf("Canvas/ResultPanel/RoundsBtn"));
  ASSERT_TRUE(play([&] { return shown("Canvas/ResultPanel/RoundList") && !panel.rounds->isAnimating(); }, 5));
  tap(centreOf("Canvas/ResultPanel/RoundList/Buttons/Round1"));
  frames(3);
  EXPECT_EQ(world.find("Canvas/ResultPanel/SelectedRound")->getComponent<tp::engine::Text>()->text, "ROUND 1");
  EXPECT_EQ(rows(), rowsOf(deals.front()));
  EXPECT_NE(rowsOf(deals.front()), rowsOf(last));
}

TEST_F(TableScreenE2eTest, ACutConnectionIsRestoredAndTheTableRebuiltToTheServersState) {
  ASSERT_TRUE(sitDown()) << stage << "\n" << game->log() << master->log();
  // Play until the player has discarded once, then cut the game-server connection.
  ASSERT_TRUE(play([&] { return count("drop_card") >= 1 && seat(0).hand.playerCards.size() == 13; }, 60))
      << game->log();
  playing(false);
  frames(10);
  const std::size_t updatesBefore =
      std::count_if(heard.begin(), heard.end(), [](const auto& m) { return m.first == "board_update"; });
  Corvane::ConnectionData* link = Corvane::NetworkChecker::connection(Corvane::NetworkChecker::GameServerServerAddr());
  ASSERT_NE(link, nullptr);
  std::vector<std::string> checks;  // the master server's answers about the open tables
  Corvane::Client::AddPermanentResponseListener(
      "check_room",
      Corvane::OnServerResponse(this, "test check_room", [&checks](const std::string& t) { checks.push_back(t); }));
  link->connection(Corvane::ConnectionProtocols::TCP)->Disconnect();
  ASSERT_TRUE(play([&] { return shown("Canvas/ReconnectPanel"); }, 10));
  ASSERT_TRUE(play(
      [&] {
        const auto updates =
            std::count_if(heard.begin(), heard.end(), [](const auto& m) { return m.first == "board_update"; });
        return static_cast<std::size_t>(updates) > updatesBefore && !manager().isUpdatingTable;
      },
      20))
      << game->log();
  frames(5);
  const auto update = *tp::json::fromJson<TableUpdate>(*lastHeard("board_update"));
  const auto own = std::find_if(update.players.begin(), update.players.end(),
                                [](const PlayerData& p) { return p.playerServerId == "alice"; });
  ASSERT_NE(own, update.players.end());
  const std::string& text = own->PlayerCardGroups14.empty() ? own->PlayerCardGroups13 : own->PlayerCardGroups14;
  EXPECT_EQ(TableScreenPlayer::shownGroups(table()), *convertStringtoLL(text));
  EXPECT_EQ(sortedCards({seat(0).hand.playerCards}), sortedCards(*convertStringtoLL(text)));
  ASSERT_FALSE(update.droppedCards.empty());
  EXPECT_EQ(table().Table_PlayedCard->cardCode(), update.droppedCards.back());
  EXPECT_FALSE(shown("Canvas/ReconnectPanel"));
  // The table holder asked the master server about the table, which still holds the player:
  // the table stays, with no dialog.
  ASSERT_TRUE(play([&] { return !checks.empty(); }, 10)) << master->log();
  const auto check = *tp::json::fromJson<CheckRoom>(checks.back());
  EXPECT_EQ(check.roomId, room->roomId);
  EXPECT_TRUE(check.isRoomExist);
  EXPECT_TRUE(check.isPlayerFound);
  ASSERT_NE(MultipleRoomsHandler::instance(), nullptr);
  EXPECT_EQ(MultipleRoomsHandler::instance()->rooms.size(), 1u);
  EXPECT_EQ(world.find("Canvas/DialogBox"), nullptr);
  // The clocks: the next tick after the rebuild shows the server's seconds and its turn (unless
  // the computer player ended the deal meanwhile: the deal is random, and then no tick comes).
  const auto clockCount = [&] {
    return static_cast<std::size_t>(
        std::count_if(heard.begin(), heard.end(), [](const auto& m) { return m.first == "clock"; }));
  };
  const std::size_t ticks = clockCount();
  ASSERT_TRUE(play([&] { return clockCount() > ticks || dealOver(); }, 10)) << game->log();
  if (clockCount() > ticks) {
    const auto tick = *tp::json::fromJson<Clock>(*lastHeard("clock"));
    EXPECT_EQ(manager().CurrentTurn, tick.PlayerId);
    EXPECT_EQ(manager().ClockText->text, std::to_string(tick.ClockTime));
  }
  // And the deal goes on to its end from the rebuilt table.
  playing(true);
  ASSERT_TRUE(play([&] { return dealOver(); }, 90)) << game->log();
}

TEST_F(TableScreenE2eTest, ASecondTableOpensBesideTheFirstAndTheMasterServerCheckKeepsBoth) {
  ASSERT_TRUE(sitDown()) << stage << "\n" << game->log() << master->log();
  playing(false);  // the table behind cannot be tapped: only the servers play on
  std::shared_ptr<Corvane::Room> second;
  const auto listening = Corvane::GameRooms::OnRoomJoined.add([&](std::shared_ptr<Corvane::Room> r) {
    if (r && r->roomId != room->roomId) second = std::move(r);
  });
  Corvane::GameRooms::FindRoom(kPointsTable, 2, 1, 30, 10);
  MultipleRoomsHandler& tables = *MultipleRoomsHandler::instance();
  const bool opened = play([&] { return second && tables.rooms.size() == 2; }, 20);
  Corvane::GameRooms::OnRoomJoined.remove(listening);
  ASSERT_TRUE(opened) << master->log();
  // Each table speaks to its own room.
  for (const auto& open : tables.rooms) {
    open->send = [joined = open->roomRef](const std::string& json) {
      joined->sendData(json, Corvane::ConnectionProtocols::TCP);
    };
  }
  RoomManager& first = *tables.getRoomManager(room->roomId);
  RoomManager& front = *tables.getRoomManager(second->roomId);
  EXPECT_EQ(tables.activeRoom.get(), &front);
  ASSERT_TRUE(play([&] { return front.manager->Players[0]->hand.playerCards.size() == 13; }, 20)) << game->log();
  // Both tables follow their own games: the one behind still gets its clock.
  const std::string clockBefore = first.manager->ClockText->text;
  ASSERT_TRUE(play([&] { return first.manager->ClockText->text != clockBefore; }, 10));
  // Only the table in front is heard.
  const auto heardFrom = [&] {
    std::vector<RoomManager*> heard;
    for (RoomManager* table : {&first, &front}) {
      headless.audio.clearEvents();
      table->soundsManager->PlayButtonSound();
      for (const auto& event : headless.audio.events()) {
        if (event.kind == tp::engine::HeadlessAudio::Event::Kind::Play && event.volume > 0.0f) heard.push_back(table);
      }
    }
    return heard;
  };
  EXPECT_EQ(heardFrom(), std::vector<RoomManager*>{&front});
  // The switcher's first tab brings the first table back to the front, alone heard.
  ASSERT_TRUE(shown("TableSwitcher/Tabs/Table1"));
  tap(centreOf("TableSwitcher/Tabs/Table1"));
  EXPECT_EQ(tables.activeRoom.get(), &first);
  EXPECT_EQ(heardFrom(), std::vector<RoomManager*>{&first});

  std::vector<CheckRoom> checks;
  Corvane::Client::AddPermanentResponseListener(
      "check_room", Corvane::OnServerResponse(this, "test check_room", [&checks](const std::string& t) {
        checks.push_back(*tp::json::fromJson<CheckRoom>(t));
      }));
  Corvane::ConnectionData* link = Corvane::NetworkChecker::connection(Corvane::NetworkChecker::GameServerServerAddr());
  ASSERT_NE(link, nullptr);
  link->connection(Corvane::ConnectionProtocols::TCP)->Disconnect();
  ASSERT_TRUE(play([&] { return checks.size() >= 2; }, 20)) << master->log();
  for (const CheckRoom& check : checks) {
    EXPECT_TRUE(check.isRoomExist) << check.roomId;
    EXPECT_TRUE(check.isPlayerFound) << check.roomId;
  }
  frames(5);
  EXPECT_EQ(tables.rooms.size(), 2u);
  for (const auto& open : tables.rooms) {
    const tp::engine::GameObject& canvas = *open->FxParent;
    for (std::size_t i = 0; i < canvas.childCount(); ++i) EXPECT_NE(canvas.child(i).name(), "DialogBox");
  }
}

}  // namespace
}  // namespace Velmora::Rummy::test
