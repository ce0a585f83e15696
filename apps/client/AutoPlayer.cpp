#include "apps/client/AutoPlayer.hpp"

#include "app/DialogBoxController.hpp"
#include "common/json/JsonRecord.hpp"
#include "engine/core/Waits.hpp"
#include "engine/input/KeyInput.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "net/client/Client.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/OnDragObjectHandler.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/GameScene.hpp"
#include "rummy/table/RoomManager.hpp"
#include "session/LocalPlayer.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <iostream>

namespace Velmora::apps {
namespace {

using tp::engine::GameObject;
using tp::engine::Vec2;
using namespace Velmora::Rummy;

constexpr const char* kGuestButton = "Canvas/LoginPanel/GuestBtn";
constexpr const char* kHome = "Canvas/Panels/Home";
constexpr const char* kEditProfile = "Canvas/Panels/EditProfile";
constexpr const char* kPointsTile =
    "Canvas/Panels/Home/Content/Rows/CategoryRow_Parent/Category_1/GameBox_Parent/Game_rummy_points";
constexpr const char* kRoomRows = "Canvas/Panels/Rooms/Content/ContentRect/DataRect/Row_Parent";
constexpr const char* kHand = "Canvas/Table/Hand";
constexpr const char* kInactiveDialog = "Canvas/InactiveDialog";
constexpr const char* kDeck = "Canvas/Table/Deck";
constexpr const char* kDeclareButton = "Canvas/Table/DeclareBtn";
constexpr const char* kGroupButton = "Canvas/Table/GroupBtn";
constexpr const char* kOpenPile = "Canvas/Table/OpenPileArea";
constexpr const char* kFinishSlot = "Canvas/Table/FinishSlot";

std::string cellText(const GameObject& row, const char* cell) {
  const GameObject* object = row.find(std::string("DataParent/") + cell);
  const auto* text = object != nullptr ? object->getComponentInChildren<tp::engine::Text>() : nullptr;
  return text != nullptr ? text->text : std::string();
}

bool isFree(const std::string& fee) { return !fee.empty() && fee.find_first_not_of("0.") == std::string::npos; }

}  // namespace

void AutoPlayer::Add(tp::engine::World& world, Options options, Outcome& outcome, tp::engine::PointerInput& pointer,
                     tp::engine::KeyInput& keys) {
  GameObject& holder = world.createObject("AutoPlayer");
  holder.markPersistent();
  holder.addComponent<AutoPlayer>(options, outcome, pointer, keys);
}

void AutoPlayer::Start() { StartCoroutine(Run()); }

tp::engine::Routine AutoPlayer::Run() {
  tp::engine::Routine signIn = SignIn();
  co_await signIn;
  if (ended_) co_return;
  tp::engine::Routine profile = CompleteProfile();
  co_await profile;
  tp::engine::Routine openTable = OpenFreeTable();
  co_await openTable;
  if (ended_) co_return;
  listenForResults();
  while (!ended_) {
    tp::engine::Routine move = Move();
    co_await move;
    co_await tp::engine::nextFrame();
  }
}

// The start-up screen opens the login screen for a new profile, the lobby for a signed-in
// one, or the update screen when this version may no longer play.
tp::engine::Routine AutoPlayer::SignIn() {
  auto& screens = world().screens();
  co_await tp::engine::waitUntil([&screens] {
    return screens.activeScreen() == "LoginScene" || screens.activeScreen() == "MainScene" ||
           screens.activeScreen() == "UpdateScene";
  });
  if (screens.activeScreen() == "UpdateScene") {
    end("result: unfinished (the back end asks for an update of this version)", 1);
    co_return;
  }
  if (screens.activeScreen() == "LoginScene") {
    co_await tp::engine::waitUntil([this] { return shown(kGuestButton); });
    tap(centreOf(kGuestButton));
    co_await tp::engine::waitUntil([&screens] { return screens.activeScreen() == "MainScene"; });
  }
  spdlog::info("autoplay :: in the lobby");
}

// A new guest's first lobby asks for the profile first: a name of at most ten letters, an
// address of twenty or more and an e-mail address; saving it opens the lobby's home.
tp::engine::Routine AutoPlayer::CompleteProfile() {
  co_await tp::engine::waitUntil([this] { return shown(kHome) || shown(kEditProfile); });
  if (!shown(kEditProfile)) co_return;
  co_await tp::engine::realtime(0.5);  // the panel slides in
  const std::string id = LocalPlayer::userId();
  typeInto(std::string(kEditProfile) + "/Content/NameInput", "Guest" + id.substr(id.size() > 5 ? id.size() - 5 : 0));
  typeInto(std::string(kEditProfile) + "/Content/AddressInput", "12 Park Road, Panaji, Goa");
  typeInto(std::string(kEditProfile) + "/Content/EmailInput", "guest" + id + "@example.com");
  tap(centreOf(std::string(kEditProfile) + "/Content/SaveBtn"));
  spdlog::info("autoplay :: saved the guest's profile");
}

// The points game's tile, then the play button of a free room with the wanted seats.
tp::engine::Routine AutoPlayer::OpenFreeTable() {
  co_await tp::engine::waitUntil([this] { return shown(kHome) && shown(kPointsTile); });
  co_await tp::engine::realtime(0.5);  // the lobby slides in
  tap(centreOf(kPointsTile));
  GameObject* play = nullptr;
  const std::string seats = std::to_string(options_.maxPlayers);
  auto freeRoom = [this, &play, &seats] {
    play = nullptr;
    const GameObject* rows = world().find(kRoomRows);
    if (rows == nullptr || !rows->activeInHierarchy()) return false;
    for (std::size_t i = 0; i < rows->childCount(); ++i) {
      GameObject& row = rows->child(i);
      if (row.destroyPending() || !row.activeInHierarchy()) continue;
      if (isFree(cellText(row, "Cell_entry_fee")) && cellText(row, "Cell_max_players") == seats) {
        play = row.find("DataParent/PlayBtn");
        return play != nullptr;
      }
    }
    return false;
  };
  auto listed = [this] {
    const GameObject* rows = world().find(kRoomRows);
    return rows != nullptr && rows->activeInHierarchy() && rows->childCount() > 0;
  };
  co_await tp::engine::waitUntil(listed);
  co_await tp::engine::realtime(0.5);  // the room list slides in
  if (!freeRoom()) {
    end("result: unfinished (the room list has no free points room for " + seats + " players)", 1);
    co_return;
  }
  spdlog::info("autoplay :: joining the free points room for {} players", seats);
  tap(play->transform().worldRect().center());
  auto& screens = world().screens();
  co_await tp::engine::waitUntil([&screens] { return screens.activeScreen() == GameScene::kName; });
  co_await tp::engine::waitUntil([this] { return table() != nullptr; });
  spdlog::info("autoplay :: at the table");
}

// One decision, made from what the screen shows.
tp::engine::Routine AutoPlayer::Move() {
  RoomManager* room = this->room();
  MultiplayeScenetable* view = room != nullptr ? room->table.get() : nullptr;
  MultiplayerScenePlayer* me = view != nullptr ? view->localSeat() : nullptr;
  if (me == nullptr) co_return;
  // "You missed your turn. Are you there?": yes (a tap on it).
  if (shown(kInactiveDialog)) {
    tap(centreOf(kInactiveDialog));
    co_await tp::engine::realtime(1.0);  // the table's answer closes it
    co_return;
  }
  // Nothing while the hand is dealt out, sorted or rebuilt, or while a dialog (one still
  // shrinking away too) covers the table and takes every tap.
  if (view->isRebuilding() || view->isSorting || OnDragObjectHandler::isDragging || !shown(kHand) || dialogOver(*room))
    co_return;
  const std::vector<std::string> cards = me->hand.playerCards;
  if (view->CanDeclare && shown(kDeclareButton) && !me->isPlayerDeclared) {
    tp::engine::Routine arrange = Arrange(optimizer_.optimize(cards, view->jokers).groups);
    co_await arrange;
    if (arranged_) tap(centreOf(kDeclareButton));
    co_return;
  }
  if (!view->CanPlay) co_return;
  if (view->CanDraw && shown(kDeck)) {
    tap(centreOf(kDeck));
    co_return;
  }
  if (!view->CanDiscard || cards.size() != 14 || cardsShowing() != 14) co_return;
  const OptimizedHand best = optimizer_.optimize(cards, view->jokers);
  if (best.pointsAfterDiscard == 0) {
    tp::engine::Routine arrange = Arrange(best.groupsAfterDiscard);
    co_await arrange;
    // The card left over after the melds is in the first group.
    CardManager* card = arranged_ ? cardIn(firstGroup(), best.discard) : nullptr;
    if (card == nullptr) co_return;
    tp::engine::Routine drag = DragCard(card, kFinishSlot);
    co_await drag;
    tp::engine::Routine confirm = ConfirmDialog();
    co_await confirm;
    tp::engine::Routine settle = Settle();
    co_await settle;
    co_return;
  }
  if (CardManager* card = cardShowing(best.discard)) {
    tp::engine::Routine drag = DragCard(card, kOpenPile);
    co_await drag;
    tp::engine::Routine settle = Settle();
    co_await settle;
  }
}

// Lays `groups` out as a person does: every card into the first group (select the others,
// tap its add button), then each meld picked from it with taps and the group button. The hand
// holds at most six groups, so melds are only made once the rest is gathered. arranged_ tells
// whether it worked (a failed step leaves nothing selected).
tp::engine::Routine AutoPlayer::Arrange(CardGroups groups) {
  arranged_ = false;
  // The table may go while this waits (the deal's end can close it): checked after each wait.
  const tp::engine::Ref<MultiplayeScenetable> view(table());
  if (!view) co_return;
  // The groups are looked up afresh after every wait: a board update may rebuild the hand.
  auto nextToGather = [&view]() -> CardManager* {
    const std::vector<CardgroupManager*> groups = view->cardGroups();
    for (std::size_t g = 1; g < groups.size(); ++g) {
      for (std::size_t i = 0; i < groups[g]->cardCount(); ++i) {
        CardManager* card = groups[g]->cardAt(i);
        if (isLive(card) && !card->isSelected()) return card;
      }
    }
    return nullptr;
  };
  if (view->cardGroups().empty()) co_return;
  if (view->cardGroups().size() > 1) {
    while (CardManager* card = nextToGather()) {
      tp::engine::Routine select = Select(card);
      co_await select;
      if (!view) co_return;
      if (!selected_) {
        view->removeAllSelectedCards(false);
        co_return;
      }
    }
    tp::engine::Routine redraw = Frames(2);  // the add buttons follow the selection at the frame's end
    co_await redraw;
    if (!view) co_return;
    CardgroupManager* first = firstGroup();
    if (first == nullptr || !first->AddBtn || !first->AddBtn->activeInHierarchy()) {
      view->removeAllSelectedCards(false);
      co_return;
    }
    tap(first->AddBtn->transform().worldRect().center());
    tp::engine::Routine settle = Settle();
    co_await settle;
    if (!view || view->cardGroups().size() != 1) co_return;
  }
  for (const CardGroup& meld : groups) {
    if (meld.size() < 3) continue;
    std::vector<CardManager*> picked;
    for (const std::string& code : meld) {
      CardManager* card = cardIn(firstGroup(), code, picked);
      if (card == nullptr) {
        view->removeAllSelectedCards(false);
        co_return;
      }
      tp::engine::Routine select = Select(card);
      co_await select;
      if (!view) co_return;
      if (!selected_) {
        view->removeAllSelectedCards(false);
        co_return;
      }
      picked.push_back(card);
    }
    if (!shown(kGroupButton)) co_return;
    tap(centreOf(kGroupButton));
    tp::engine::Routine settle = Settle();
    co_await settle;
  }
  arranged_ = true;
}

// Taps a card of the hand once the hand is still; selected_ tells whether it is now selected.
tp::engine::Routine AutoPlayer::Select(CardManager* card) {
  tp::engine::Ref<CardManager> target(card);
  tp::engine::Routine settle = Settle();
  co_await settle;
  selected_ = false;
  if (!target) co_return;
  tap(target->transform().position());
  co_await tp::engine::nextFrame();
  selected_ = target && target->isSelected();
}

// A finger drag from a card to the middle of `target`, aimed once the card is lifted (a little
// below the target's centre: the finger is below the card it carries).
tp::engine::Routine AutoPlayer::DragCard(CardManager* card, std::string target) {
  const Vec2 start = card->transform().position();
  pointer_.down(start);
  pointer_.move({start.x + 20.0f, start.y + 20.0f});
  tp::engine::Routine lift = Frames(3);
  co_await lift;
  const Vec2 to = centreOf(target);
  const Vec2 drop{to.x, to.y - GameScene::kCardHeight * 0.25f};
  pointer_.move(drop);
  co_await tp::engine::nextFrame();
  pointer_.up(drop);
  tp::engine::Routine land = Frames(3);
  co_await land;
}

// Taps "Yes" on the table's newest question once it has grown in (at most three seconds).
tp::engine::Routine AutoPlayer::ConfirmDialog() {
  const double giveUp = world().time().unscaledTime + 3.0;
  DialogBoxController* question = nullptr;
  auto waiting = [this, &question, giveUp] {
    question = nullptr;
    RoomManager* room = this->room();
    if (room == nullptr || !room->FxParent) return false;
    GameObject& front = *room->FxParent;
    for (std::size_t i = front.childCount(); i-- > 0;) {
      auto* dialog = front.child(i).getComponent<DialogBoxController>();
      if (dialog == nullptr || front.child(i).destroyPending() || dialog->isClosing() || !dialog->YesBtn) continue;
      if (dialog->Box && dialog->Box->transform().localScale.x < 1.0f) break;  // still growing in
      question = dialog;
      return false;
    }
    return world().time().unscaledTime < giveUp;
  };
  co_await tp::engine::waitWhile(waiting);
  if (question != nullptr) tap(question->YesBtn->gameObject().transform().worldRect().center());
}

tp::engine::Routine AutoPlayer::Frames(int count) {
  for (int i = 0; i < count; ++i) co_await tp::engine::nextFrame();
}

// Until the hand's rebuild after a move is done (at most two seconds).
tp::engine::Routine AutoPlayer::Settle() {
  const double giveUp = world().time().unscaledTime + 2.0;
  auto rebuilding = [this, giveUp] {
    const MultiplayeScenetable* view = table();
    return view != nullptr && view->isRebuilding() && world().time().unscaledTime < giveUp;
  };
  co_await tp::engine::waitWhile(rebuilding);
  tp::engine::Routine redraw = Frames(2);
  co_await redraw;
}

bool AutoPlayer::shown(std::string_view path) const {
  const GameObject* object = world().find(path);
  return object != nullptr && object->activeInHierarchy() && !object->destroyPending();
}

RoomManager* AutoPlayer::room() const {
  const GameObject* holder = world().find("RoomManager");
  return holder != nullptr ? holder->getComponent<RoomManager>() : nullptr;
}

MultiplayeScenetable* AutoPlayer::table() const {
  const RoomManager* open = room();
  return open != nullptr ? open->table.get() : nullptr;
}

bool AutoPlayer::dialogOver(const RoomManager& room) {
  if (!room.FxParent) return false;
  for (std::size_t i = 0; i < room.FxParent->childCount(); ++i) {
    const GameObject& child = room.FxParent->child(i);
    if (!child.destroyPending() && child.activeSelf() && child.getComponent<DialogBoxController>() != nullptr)
      return true;
  }
  return false;
}

bool AutoPlayer::isLive(const CardManager* card) {
  return card != nullptr && !card->destroyPending() && !card->gameObject().compareTag("placeholder");
}

CardgroupManager* AutoPlayer::firstGroup() const {
  const MultiplayeScenetable* view = table();
  if (view == nullptr) return nullptr;
  const std::vector<CardgroupManager*> groups = view->cardGroups();
  return groups.empty() ? nullptr : groups.front();
}

CardManager* AutoPlayer::cardIn(CardgroupManager* group, const std::string& code,
                                const std::vector<CardManager*>& skip) {
  for (std::size_t i = 0; group != nullptr && i < group->cardCount(); ++i) {
    CardManager* card = group->cardAt(i);
    if (isLive(card) && card->cardCode() == code && std::find(skip.begin(), skip.end(), card) == skip.end())
      return card;
  }
  return nullptr;
}

CardManager* AutoPlayer::cardShowing(const std::string& code) const {
  MultiplayeScenetable* view = table();
  if (view == nullptr) return nullptr;
  for (CardgroupManager* group : view->cardGroups()) {
    if (CardManager* card = cardIn(group, code)) return card;
  }
  return nullptr;
}

std::size_t AutoPlayer::cardsShowing() const {
  MultiplayeScenetable* view = table();
  std::size_t count = 0;
  if (view == nullptr) return count;
  for (CardgroupManager* group : view->cardGroups()) {
    for (std::size_t i = 0; i < group->cardCount(); ++i) {
      if (isLive(group->cardAt(i))) ++count;
    }
  }
  return count;
}

Vec2 AutoPlayer::centreOf(std::string_view path) const {
  const GameObject* object = world().find(path);
  return object != nullptr ? object->transform().worldRect().center() : Vec2{};
}

void AutoPlayer::tap(Vec2 at) { pointer_.click(at); }

// Taps the input field, clears it and types `text`.
void AutoPlayer::typeInto(std::string_view path, std::string_view text) {
  tap(centreOf(path));
  const GameObject* object = world().find(path);
  const auto* field = object != nullptr ? object->getComponent<tp::engine::InputField>() : nullptr;
  if (field == nullptr) return;
  for (std::size_t i = field->text().size(); i > 0; --i) keys_.press(tp::engine::Key::Backspace);
  keys_.typeText(text);
}

// The table screen's own result messages, as its result panel shows them.
void AutoPlayer::listenForResults() {
  RoomManager* room = this->room();
  if (room == nullptr) {
    end("result: unfinished (the table screen has no room)", 1);
    return;
  }
  tp::engine::Ref<AutoPlayer> self(this);
  room->onResult.add([self](const std::string& text) {
    if (AutoPlayer* alive = self.get()) alive->onResult(text);
  });
}

void AutoPlayer::onResult(const std::string& resultText) {
  const auto result = tp::json::fromJson<UpdateResult>(resultText);
  if (!result || !result->isGameOver || ended_) return;
  std::string winner = "-";
  std::string points;
  std::string mine;
  const std::string me = Corvane::Client::MyID();
  for (const auto& player : result->players) {
    const std::string name = player.playerName.empty() ? player.playerServerId : player.playerName;
    if (player.playerResult == "Winner") winner = name;
    if (player.playerServerId == me) mine = name;
    points += (points.empty() ? "" : ", ") + name + "=" + std::to_string(player.points);
  }
  outcome_.dealsPlayed += 1;
  const std::string line = "result: winner=" + winner + " points: " + points + " me=" + mine;
  if (outcome_.dealsPlayed < options_.deals) {
    std::cout << line << std::endl;
    return;
  }
  end(line, 0);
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
