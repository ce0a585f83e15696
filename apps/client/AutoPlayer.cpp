#include "apps/client/AutoPlayer.hpp"

#include "api/APIManager.hpp"
#include "api/APIStatus.hpp"
#include "app/GeneralManager.hpp"
#include "common/json/JsonRecord.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "net/client/Client.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/Room.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/DeclareCards.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/GameSyncTime.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/SortCards.hpp"
#include "session/LocalPlayer.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <iostream>

namespace Velmora::apps {
namespace {

using namespace Velmora::Rummy;
using Corvane::ConnectionProtocols;

constexpr const char* kTableMessages[] = {"table_info",   "board_update",  "clock",         "draw_card", "drop_card",
                                          "finish_cards", "declare_clock", "update_result", "close_msg", "fold_player"};

std::vector<std::string> cardsOf(const CardGroups& groups) {
  std::vector<std::string> cards;
  for (const auto& group : groups) cards.insert(cards.end(), group.begin(), group.end());
  return cards;
}

// "cardIndex_groupIndex" of the first copy of `card`.
std::string positionOf(const CardGroups& groups, const std::string& card) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto at = std::find(groups[g].begin(), groups[g].end(), card);
    if (at != groups[g].end()) return std::to_string(at - groups[g].begin()) + "_" + std::to_string(g);
  }
  return "0_0";
}

}  // namespace

void AutoPlayer::Register(tp::engine::World& world, Options options, Outcome& outcome) {
  for (const char* name : {"LoginScene", "MainScene"}) {
    world.screens().registerScreen(name, [options, &outcome](tp::engine::World& w) {
      auto& canvas = w.createObject("Canvas");
      canvas.setTag("canvas");
      canvas.transform().stretchToParent();
      canvas.addComponent<AutoPlayer>(options, outcome);
    });
  }
}

void AutoPlayer::Start() { StartCoroutine(Run()); }

void AutoPlayer::OnDestroy() {
  if (roomJoinedListener_ != 0) Corvane::GameRooms::OnRoomJoined.remove(roomJoinedListener_);
  if (room_) {
    for (const char* type : kTableMessages) room_->RemoveListener(type);
  }
}

tp::engine::Routine AutoPlayer::Run() {
  using tp::engine::waitWhile;
  if (LocalPlayer::userId().empty() || LocalPlayer::authToken().empty()) {
    const std::string status = APIStatus::CreateStatus("Generate Guest User");
    APIManager::instance()->GenerateGuestUser(status);
    co_await waitWhile([&] { return APIStatus::GetStatus(status) == Status::Waiting; });
    if (APIStatus::GetStatus(status) != Status::Success) {
      end("result: unfinished (guest sign-in failed: " + APIStatus::GetError(status) + ")", 1);
      co_return;
    }
  } else {
    // A stored sign-in brings no seat ticket: ask for a fresh one. A back end that issues none
    // says so, and servers that take bare ids seat the player without it.
    const std::string status = APIStatus::CreateStatus("Seat Ticket");
    APIManager::instance()->SeatTicket(status);
    co_await waitWhile([&] { return APIStatus::GetStatus(status) == Status::Waiting; });
    if (APIStatus::GetStatus(status) != Status::Success)
      spdlog::info("autoplay :: no seat ticket ({})", APIStatus::GetError(status));
    APIStatus::RemoveStatus(status);
  }
  spdlog::info("autoplay :: signed in as {} ({})", LocalPlayer::name(), LocalPlayer::userId());

  GeneralManager::instance()->InitCorvane();
  co_await waitWhile([] { return !Corvane::Client::isMasterConnected() || Corvane::Client::MyID().empty(); });
  me_ = Corvane::Client::MyID();
  spdlog::info("autoplay :: on the master server as {}", me_);

  roomJoinedListener_ =
      Corvane::GameRooms::OnRoomJoined.add([this](std::shared_ptr<Corvane::Room> room) { room_ = std::move(room); });
  const std::map<std::string, std::string> table = {
      {"game_type", "points"}, {"max_players", std::to_string(options_.maxPlayers)}, {"wait_time", "1"}};
  Corvane::GameRooms::FindRoom(table, options_.maxPlayers, 1, 30, 10);
  co_await waitWhile([this] { return !room_ || !Corvane::Client::isGameServerConnected(); });
  spdlog::info("autoplay :: seated at a points table for {}", options_.maxPlayers);

  listen();
  TableInfo ask;
  ask.type = "table_info";
  ask.playerId = me_;
  room_->sendData(tp::json::toJson(ask), ConnectionProtocols::TCP);
  StartCoroutine(KeepAlive());
}

// The table counts a seat as present while it hears from it.
tp::engine::Routine AutoPlayer::KeepAlive() {
  while (room_) {
    GameSyncTime ping;
    ping.type = "player_connected";
    ping.PlayerID = me_;
    room_->sendData(tp::json::toJson(ping), ConnectionProtocols::TCP);
    co_await tp::engine::realtime(1.0);
  }
}

void AutoPlayer::listen() {
  for (const char* type : kTableMessages) {
    const std::string name = type;
    room_->AddPermanentResponseListener(
        name, Corvane::OnServerResponse(this, name, [this, name](const std::string& text) { onMessage(name, text); }));
  }
}

void AutoPlayer::adoptTable(const std::string& text, bool update) {
  auto adopt = [&](const auto& record) {
    jokers_.jokerCards = record.jokerCards;
    jokers_.papluCards = record.papluCards;
    openPile_ = record.droppedCards;
    for (const auto& player : record.players) {
      if (player.playerServerId != me_) continue;
      const std::string& cards =
          player.PlayerCardGroups14.empty() ? player.PlayerCardGroups13 : player.PlayerCardGroups14;
      if (auto groups = convertStringtoLL(cards)) groups_ = *groups;
    }
  };
  if (update) {
    if (auto record = tp::json::fromJson<TableUpdate>(text)) adopt(*record);
  } else if (auto record = tp::json::fromJson<TableInfo>(text)) {
    adopt(*record);
  }
}

void AutoPlayer::onMessage(const std::string& type, const std::string& text) {
  if (ended_) return;
  if (type == "table_info" || type == "board_update") {
    adoptTable(text, type == "board_update");
  } else if (type == "clock") {
    const auto clock = tp::json::fromJson<Clock>(text);
    if (clock && clock->PlayerId == me_ && clock->ClockTime == clock->Totaltime) takeTurn();
  } else if (type == "draw_card") {
    const auto draw = tp::json::fromJson<MadePlay>(text);
    if (!draw) return;
    const std::string drawn = !draw->CardFromDeck.empty() || openPile_.empty() ? draw->CardFromDeck : openPile_.back();
    openPile_ = draw->droppedCards;
    if (draw->playerId == me_ && drawing_) afterDraw(drawn);
  } else if (type == "drop_card") {
    if (const auto drop = tp::json::fromJson<CardRemove>(text)) openPile_ = drop->droppedCards;
  } else if (type == "declare_clock") {
    declare();  // another player has shown: every other seat declares its best grouping
  } else if (type == "update_result") {
    report(text);
  } else if (type == "close_msg") {
    end("result: unfinished (the table closed: " + text + ")", 1);
  }
}

void AutoPlayer::takeTurn() {
  const auto hand = cardsOf(groups_);
  if (drawing_ || hand.size() != 13) return;
  const auto now = optimizer_.optimize(hand, jokers_);
  // The open card, when it is not a joker and keeping it leaves fewer points.
  bool fromDeck = true;
  if (!openPile_.empty() && !jokers_.isJoker(openPile_.back())) {
    auto withOpen = hand;
    withOpen.push_back(openPile_.back());
    const auto better = optimizer_.optimize(withOpen, jokers_);
    fromDeck = better.discard == openPile_.back() || better.pointsAfterDiscard >= now.points;
  }
  groups_ = now.groups;
  MadePlay draw;
  draw.type = "draw_card";
  draw.playerId = me_;
  draw.isDrawFromDeck = fromDeck;
  draw.cardGroups = convertLLtoString(groups_);
  drawing_ = true;
  room_->sendData(tp::json::toJson(draw), ConnectionProtocols::TCP);
}

void AutoPlayer::afterDraw(const std::string& drawn) {
  drawing_ = false;
  auto hand = cardsOf(groups_);
  hand.push_back(drawn);
  const auto best = optimizer_.optimize(hand, jokers_);
  const std::string position = positionOf(best.groups, best.discard);
  if (best.pointsAfterDiscard == 0) {
    FinishCards finish;
    finish.type = "finish_cards";
    finish.playerId = me_;
    finish.Cardname = best.discard;
    finish.cardpos = position;
    finish.cardGroups = convertLLtoString(best.groups);
    room_->sendData(tp::json::toJson(finish), ConnectionProtocols::TCP);
    groups_ = best.groupsAfterDiscard;
    shown_ = true;
    spdlog::info("autoplay :: show with {}", convertLLtoString(groups_));
    declare();
    return;
  }
  CardRemove drop;
  drop.type = "drop_card";
  drop.playerId = me_;
  drop.Cardname = best.discard;
  drop.cardpos = position;
  drop.cardGroups = convertLLtoString(best.groups);
  room_->sendData(tp::json::toJson(drop), ConnectionProtocols::TCP);
  groups_ = best.groupsAfterDiscard;
}

void AutoPlayer::declare() {
  if (declared_) return;
  declared_ = true;
  const auto hand = cardsOf(groups_);
  if (!shown_ && hand.size() == 13) groups_ = optimizer_.optimize(hand, jokers_).groups;
  DeclareCards declaration;
  declaration.type = "declare_cards";
  declaration.playerId = me_;
  declaration.cardGroups = convertLLtoString(groups_);
  room_->sendData(tp::json::toJson(declaration), ConnectionProtocols::TCP);
}

void AutoPlayer::report(const std::string& resultText) {
  const auto result = tp::json::fromJson<UpdateResult>(resultText);
  if (!result || !result->isGameOver) return;
  std::string winner = "-";
  std::string points;
  std::string mine;
  for (const auto& player : result->players) {
    const std::string name = player.playerName.empty() ? player.playerServerId : player.playerName;
    if (player.playerResult == "Winner") winner = name;
    if (player.playerServerId == me_) mine = name;
    points += (points.empty() ? "" : ", ") + name + "=" + std::to_string(player.points);
  }
  end("result: winner=" + winner + " points: " + points + " me=" + mine, 0);
}

void AutoPlayer::end(std::string line, int exitCode) {
  if (ended_) return;
  ended_ = true;
  outcome_.line = std::move(line);
  outcome_.exitCode = exitCode;
  std::cout << outcome_.line << std::endl;
  world().application().quit();
}

}  // namespace Velmora::apps
