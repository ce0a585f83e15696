/*
 * Plays the client unattended through its own screens. One coroutine signs in, completes the
 * profile, opens a free points room and then hands the table to TableScreenPlayer. The steps wait
 * on what the screens show and act through pointer and key input instead of calling the screens'
 * code. Results arrive separately through the room's onResult event, which counts deals up to
 * options_.deals. Endings decided here go through end(), which records the outcome once and quits,
 * and Run checks ended_ after the steps that may have called it.
 */
#include "apps/client/AutoPlayer.hpp"

#include "common/json/JsonRecord.hpp"
#include "engine/core/Waits.hpp"
#include "engine/input/KeyInput.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "net/client/Client.hpp"
#include "rummy/autoplay/TableScreenPlayer.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/table/GameScene.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"
#include "session/LocalPlayer.hpp"

#include <spdlog/spdlog.h>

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

// Empty text when the row lacks the cell or the cell has no text, so an incomplete row matches
// neither the fee nor the seat test.
std::string cellText(const GameObject& row, const char* cell) {
  const GameObject* object = row.find(std::string("DataParent/") + cell);
  const auto* text = object != nullptr ? object->getComponentInChildren<tp::engine::Text>() : nullptr;
  return text != nullptr ? text->text : std::string();
}

// True for text made up of zeros and dots, such as "0" or "0.00"; "10" fails on its 1. Empty text
// is refused so that a missing fee cell does not pass as free.
bool isFree(const std::string& fee) { return !fee.empty() && fee.find_first_not_of("0.") == std::string::npos; }

}  // namespace

void AutoPlayer::Add(tp::engine::World& world, Options options, Outcome& outcome, tp::engine::PointerInput& pointer,
                     tp::engine::KeyInput& keys) {
  GameObject& holder = world.createObject("AutoPlayer");
  // The run crosses the login, lobby and table screens, so its holder must survive each screen
  // change.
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
  // Listening starts before the table player does, so the first deal's result is not missed. This
  // call ends the run itself when there is no room, hence the second check.
  listenForResults();
  if (ended_) co_return;
  // The table part: the table library's player, on this object that outlives the screens.
  gameObject().addComponent<TableScreenPlayer>(pointer_);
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
    // The screen can be active before its button is visible, and a tap made too early would miss.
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
  // Home showing instead means the profile needs nothing, so the fields are left alone.
  if (!shown(kEditProfile)) co_return;
  co_await tp::engine::realtime(0.5);  // the panel slides in
  const std::string id = LocalPlayer::userId();
  // Takes the last five characters of the id, or all of a shorter one. "1234567" gives substr(2),
  // so the name is "Guest34567", exactly ten characters.
  const std::string name = "Guest" + id.substr(id.size() > 5 ? id.size() - 5 : 0);
  typeInto(std::string(kEditProfile) + "/Content/NameInput", name);
  typeInto(std::string(kEditProfile) + "/Content/AddressInput", "12 Park Road, Panaji, Goa");
  typeInto(std::string(kEditProfile) + "/Content/EmailInput", "guest" + id + "@example.com");
  tap(centreOf(std::string(kEditProfile) + "/Content/SaveBtn"));
  spdlog::info("autoplay :: saved the guest's profile as {}", name);
}

// The points game's tile, then the play button of a free room with the wanted seats.
tp::engine::Routine AutoPlayer::OpenFreeTable() {
  // After a profile was just saved, this also waits for the home panel to open.
  co_await tp::engine::waitUntil([this] { return shown(kHome) && shown(kPointsTile); });
  co_await tp::engine::realtime(0.5);  // the lobby slides in
  tap(centreOf(kPointsTile));
  GameObject* play = nullptr;
  const std::string seats = std::to_string(options_.maxPlayers);
  // Takes the first row that is free and has the wanted seats, and leaves its button in `play`,
  // which is reset on each call. Rows about to be destroyed are skipped, because a button found
  // there would soon be gone.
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
  // Waits for any row at all. Whether one suits is decided once, after the pause below, so a list
  // without a match ends the run instead of waiting on.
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
  // `play` is set whenever freeRoom returned true, and no co_await lies between, so the row cannot
  // be replaced by a later frame before the tap.
  tap(play->transform().worldRect().center());
  auto& screens = world().screens();
  co_await tp::engine::waitUntil([&screens] { return screens.activeScreen() == GameScene::kName; });
  // The active screen's name alone is not enough: the table's components must also be found before
  // the next step looks up the room.
  co_await tp::engine::waitUntil([this] { return manager() != nullptr && table() != nullptr; });
  spdlog::info("autoplay :: at the table");
}

// An object waiting to be destroyed can still be found, so it is excluded along with inactive
// ones.
bool AutoPlayer::shown(std::string_view path) const {
  const GameObject* object = world().find(path);
  return object != nullptr && object->activeInHierarchy() && !object->destroyPending();
}

MultiplayeScenetable* AutoPlayer::table() const {
  const GameObject* holder = world().find("RoomManager");
  return holder != nullptr ? holder->getComponent<MultiplayeScenetable>() : nullptr;
}

MultiplayerSceneManager* AutoPlayer::manager() const {
  const GameObject* holder = world().find("RoomManager");
  return holder != nullptr ? holder->getComponent<MultiplayerSceneManager>() : nullptr;
}

// A missing object yields Vec2{}, which looks like any other position. The guest button and the
// points tile are therefore awaited with shown() first.
Vec2 AutoPlayer::centreOf(std::string_view path) const {
  const GameObject* object = world().find(path);
  return object != nullptr ? object->transform().worldRect().center() : Vec2{};
}

void AutoPlayer::tap(Vec2 at) { pointer_.click(at); }

// Taps the input field, clears it and types `text`.
void AutoPlayer::typeInto(std::string_view path, std::string_view text) {
  // Key presses are not addressed to a field, so the tap has to give this one the focus first.
  tap(centreOf(path));
  const GameObject* object = world().find(path);
  const auto* field = object != nullptr ? object->getComponent<tp::engine::InputField>() : nullptr;
  if (field == nullptr) return;
  // The count is read once before the first press, so it does not matter when the field's text
  // shrinks.
  for (std::size_t i = field->text().size(); i > 0; --i) keys_.press(tp::engine::Key::Backspace);
  keys_.typeText(text);
}

// The table screen's own result messages, as its result panel shows them.
void AutoPlayer::listenForResults() {
  GameObject* holder = world().find("RoomManager");
  RoomManager* room = holder != nullptr ? holder->getComponent<RoomManager>() : nullptr;
  if (room == nullptr) {
    end("result: unfinished (the table screen has no room)", 1);
    return;
  }
  // The listener holds a Ref instead of a plain this, so a result arriving after this object is
  // gone is ignored.
  tp::engine::Ref<AutoPlayer> self(this);
  room->onResult.add([self](const std::string& text) {
    if (AutoPlayer* alive = self.get()) alive->onResult(text);
  });
}

void AutoPlayer::onResult(const std::string& resultText) {
  const auto result = tp::json::fromJson<UpdateResult>(resultText);
  // Unreadable messages, results before the game is over and results after the end are ignored;
  // what passes counts as one deal.
  if (!result || !result->isGameOver || ended_) return;
  std::string winner = "-";
  std::string points;
  std::string mine;
  const std::string me = Corvane::Client::MyID();
  for (const auto& player : result->players) {
    // The server id stands in for an empty name. Players A with 0 and B with 25 points give "A=0,
    // B=25"; the winner stays "-" when nobody is marked "Winner".
    const std::string name = player.playerName.empty() ? player.playerServerId : player.playerName;
    if (player.playerResult == "Winner") winner = name;
    if (player.playerServerId == me) mine = name;
    points += (points.empty() ? "" : ", ") + name + "=" + std::to_string(player.points);
  }
  outcome_.dealsPlayed += 1;
  const std::string line = "result: winner=" + winner + " points: " + points + " me=" + mine;
  // With three deals wanted, the first two only print their line; the third ends the run with exit
  // code 0.
  if (outcome_.dealsPlayed < options_.deals) {
    std::cout << line << std::endl;
    return;
  }
  end(line, 0);
}

void AutoPlayer::end(std::string line, int exitCode) {
  // The first ending wins: a later call cannot overwrite the recorded line and exit code.
  if (ended_) return;
  ended_ = true;
  outcome_.line = std::move(line);
  outcome_.exitCode = exitCode;
  std::cout << outcome_.line << std::endl;
  world().application().quit();
}

}  // namespace Velmora::apps
