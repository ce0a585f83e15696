#pragma once
// The table screen on a virtual clock with headless services, a room of its own that the
// test feeds recorded server messages into, and every message the table sends kept in order.

#include "app/GeneralFX.hpp"
#include "app/ValueExtensions.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"
#include "app/Vibration.hpp"
#include "common/json/JsonRecord.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "engine/testing/ScreenTester.hpp"
#include "engine/ui/Text.hpp"
#include "net/client/Room.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/OnDragObjectHandler.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/seats/PlayerBoxManager.hpp"
#include "rummy/table/GameScene.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora::Rummy::test {

inline PlayerData player(std::string id, std::string name, std::vector<std::string> cards = {}) {
  PlayerData p;
  p.playerServerId = std::move(id);
  p.playerName = std::move(name);
  p.playerCards = std::move(cards);
  p.isFirstTurn = true;
  return p;
}

inline const std::vector<std::string> kHand13 = {"AH", "2H", "3H", "5D", "6D", "7D", "9S",
                                                 "9C", "9H", "KS", "QS", "4C", "7C"};

class TableScreenTest : public ::testing::Test {
 protected:
  TableScreenTest() {
    resetStatics();
    LocalVariable::serverID = "me";
    LocalPlayer::setUserId("user-1");
    LocalPlayer::setAuthToken("token-1");
    auto& holder = tester.world().createObject("GeneralManager");
    holder.markPersistent();
    holder.addComponent<GeneralFX>(headless.services());
    GameSceneSetup setup;
    setup.room = [this] { return room; };
    setup.send = [this](const std::string& json) { sent.push_back(json); };
    setup.closeTable = [this] { ++closed; };
    GameScene::Register(tester.world(), headless.services(), setup);
    tester.loadScreen(GameScene::kName);
    tester.frames(2);
  }
  ~TableScreenTest() override {
    frameHook.reset();
    resetStatics();
  }
  static void resetStatics() {
    LocalVariable::reset();
    LocalPlayer::reset();
    Vibration::reset();
    RummyLocalVariable::reset();
    OnDragObjectHandler::reset();
  }

  // Hands one recorded server message to the room's listeners, then runs a frame.
  void feed(const std::string& json) {
    const auto type = boost::json::parse(json).as_object().at("type").as_string();
    room->responseHandler().CheckAndCallResponseMethod(std::string(type), json);
    tester.frames(1);
  }
  template <class Record>
  void feed(std::string type, Record record) {
    record.type = std::move(type);
    feed(tp::json::toJson(record));
  }
  void clock(const std::string& type, const std::string& playerId, int clockTime, int totalTime = 30) {
    Clock tick;
    tick.PlayerId = playerId;
    tick.PlayerName = playerId == "me" ? "Me" : "Player " + playerId;
    tick.ClockTime = clockTime;
    tick.Totaltime = totalTime;
    feed(type, tick);
  }

  // The server's answer to the local player's draw from the closed deck: `card` joins his
  // hand, and the screen has a second to show it.
  void feedOwnDrawFromDeck(const std::string& card) {
    MadePlay drawn;
    drawn.playerId = "me";
    drawn.CardFromDeck = card;
    drawn.isDrawFromDeck = true;
    drawn.droppedCards = {"3S"};
    feed("draw_card", drawn);
    tester.advance(1.0);
  }

  // A points deal: the local player with `hand` between two opponents, dealt and sorted.
  TableInfo deal(std::vector<std::string> hand = kHand13) {
    TableInfo info;
    info.roundIndex = 1;
    info.gameHistoryId = 4;
    info.jokerCards = {"JJ", "8S"};
    info.droppedCards = {"3S"};
    info.firstFoldPoints = 20;
    info.lateFoldPoints = 40;
    info.AlertClockTime = 10;
    info.players = {player("p1", "Asha"), player("me", "Me", std::move(hand)), player("p2", "Ravi")};
    feed("table_info", info);
    tester.advance(12.0);
    return info;
  }

  // Sent messages of one type, oldest first, as JSON objects.
  std::vector<boost::json::object> sentOf(const std::string& type) const {
    std::vector<boost::json::object> found;
    for (const std::string& json : sent) {
      auto value = boost::json::parse(json).as_object();
      if (value.at("type").as_string() == type) found.push_back(value);
    }
    return found;
  }

  [[nodiscard]] MultiplayeScenetable& table() const {
    return *tester.world().find("RoomManager")->getComponent<MultiplayeScenetable>();
  }
  [[nodiscard]] MultiplayerSceneManager& manager() const {
    return *tester.world().find("RoomManager")->getComponent<MultiplayerSceneManager>();
  }
  [[nodiscard]] MultiplayerScenePlayer& seat(int index) const { return *manager().Players[index]; }

  // The hand as the screen shows it, group by group.
  [[nodiscard]] CardGroups shownGroups() const {
    CardGroups groups;
    for (CardgroupManager* group : table().cardGroups()) {
      CardGroup codes;
      for (std::size_t i = 0; i < group->cardCount(); ++i) {
        CardManager* card = group->cardAt(i);
        if (card != nullptr && !card->gameObject().compareTag("placeholder") && !card->destroyPending())
          codes.push_back(card->cardCode());
      }
      if (!codes.empty()) groups.push_back(codes);
    }
    return groups;
  }
  [[nodiscard]] CardManager& card(std::size_t group, std::size_t index) const {
    return *table().cardGroups().at(group)->cardAt(index);
  }
  [[nodiscard]] CardManager& cardShowing(const std::string& code) const {
    for (CardgroupManager* group : table().cardGroups()) {
      for (std::size_t i = 0; i < group->cardCount(); ++i) {
        if (group->cardAt(i)->cardCode() == code) return *group->cardAt(i);
      }
    }
    throw std::runtime_error("no card " + code);
  }
  void tapCard(CardManager& target) {
    tester.pointer().click(target.transform().position());
    tester.frames(1);
  }
  // A finger drag from a card to a point, with frames between the steps as a player's would.
  // `to` is read once the card is lifted (lifting it adds an empty group, which re-centres
  // the hand), as a player aims at what is on screen then.
  void dragCard(CardManager& from, const std::function<tp::engine::Vec2()>& aim) {
    const tp::engine::Vec2 start = from.transform().position();
    auto& pointer = tester.pointer();
    pointer.down(start);
    pointer.move({start.x + 20.0f, start.y + 20.0f});
    tester.frames(2);
    const tp::engine::Vec2 to = aim();
    pointer.move({(start.x + to.x) / 2.0f, (start.y + to.y) / 2.0f});
    tester.frames(1);
    pointer.move(to);
    tester.frames(1);
    pointer.up(to);
    tester.frames(3);
  }
  void dragCard(CardManager& from, tp::engine::Vec2 to) {
    dragCard(from, [to] { return to; });
  }
  // The middle of one of a card's drop areas (0: insert before it, 1: after it).
  [[nodiscard]] static tp::engine::Vec2 areaOf(CardManager& target, std::size_t area) {
    return target.PositionAreas.at(area)->transform().worldRect().center();
  }
  // Where a finger must let go for the card to land on `target` (the card rides above it).
  [[nodiscard]] static tp::engine::Vec2 dropPointFor(tp::engine::Vec2 target) {
    return {target.x, target.y - GameScene::kCardHeight * 0.25f};
  }
  [[nodiscard]] tp::engine::Vec2 centreOf(const std::string& path) const { return tester.centreOf(path); }
  [[nodiscard]] bool shown(const std::string& path) const { return tester.isActive(path); }
  // Open dialogs' messages, oldest first.
  [[nodiscard]] std::vector<std::string> dialogs() const {
    std::vector<std::string> found;
    tp::engine::GameObject* canvas = tester.world().find("Canvas");
    for (std::size_t i = 0; i < canvas->childCount(); ++i) {
      tp::engine::GameObject& child = canvas->child(i);
      if (child.name() != "DialogBox" || child.destroyPending()) continue;
      found.push_back(child.find("Box/Message")->getComponent<tp::engine::Text>()->text);
    }
    return found;
  }
  [[nodiscard]] std::vector<std::string> toasts() const {
    std::vector<std::string> found;
    tp::engine::GameObject* canvas = tester.world().find("Canvas");
    for (std::size_t i = 0; i < canvas->childCount(); ++i) {
      tp::engine::GameObject& child = canvas->child(i);
      if (child.name() == "Toast" && !child.destroyPending())
        found.push_back(child.find("Text")->getComponent<tp::engine::Text>()->text);
    }
    return found;
  }
  void answerDialog(const char* button) {
    tester.advance(0.5);  // the dialog grows in before its buttons can be hit
    tp::engine::GameObject* canvas = tester.world().find("Canvas");
    for (std::size_t i = canvas->childCount(); i-- > 0;) {
      tp::engine::GameObject& child = canvas->child(i);
      if (child.name() != "DialogBox" || child.destroyPending()) continue;
      tester.pointer().click(child.find(std::string("Box/") + button)->transform().position());
      tester.frames(2);
      return;
    }
    FAIL() << "no dialog open";
  }

  mutable tp::engine::ScreenTester tester{{1920.0f, 1080.0f}};
  tp::engine::HeadlessServices headless{[this] { return tester.clock().now(); }};
  std::unique_ptr<tp::engine::ServicesFrameHook> frameHook =
      std::make_unique<tp::engine::ServicesFrameHook>(tester.world().loop(), headless.services());
  std::shared_ptr<Corvane::Room> room =
      std::make_shared<Corvane::Room>("room7", std::map<std::string, std::string>{}, std::vector<std::string>{});
  std::vector<std::string> sent;
  int closed = 0;
};

}  // namespace Velmora::Rummy::test
