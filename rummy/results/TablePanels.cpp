/*
 * Builds one table's panels from code: each helper adds behaviours to a shared "Panels" object,
 * creates the visible boxes under the canvas or an existing panel, and stores boxes, texts and
 * callbacks in the behaviours' fields. Build runs the helpers in a fixed order, because the menu
 * needs the result panel and the deposit box to exist before it. Afterwards table events arrive
 * through the RoomManager's listeners and taps through the button handlers. The event listeners
 * hold Refs to the behaviours and test them first, so an event that finds its behaviour gone does
 * nothing.
 */
#include "rummy/results/TablePanels.hpp"

#include "app/SoundsManager.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/HorizontalLayout.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayout.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/results/CardHistory.hpp"
#include "rummy/results/DealSelection_Result.hpp"
#include "rummy/results/InfoManager.hpp"
#include "rummy/results/MenuManager.hpp"
#include "rummy/results/ObjectivesManager.hpp"
#include "rummy/results/OpenDeck_Card.hpp"
#include "rummy/results/ResultManager.hpp"
#include "rummy/results/ResultPanelManager.hpp"
#include "rummy/results/TableToggles.hpp"
#include "rummy/rooms/MultipleRoomsHandler.hpp"
#include "rummy/table/MultiplayerSceneManager.hpp"
#include "rummy/table/RoomManager.hpp"
#include "wallet/DepositManager.hpp"

#include <algorithm>
#include <functional>

namespace Velmora::Rummy {

using tp::engine::Button;
using tp::engine::GameObject;
using tp::engine::Image;
using tp::engine::Ref;
using tp::engine::Text;
using tp::engine::Vec2;

namespace {

// `at` becomes anchoredPosition, so coordinates are relative to the parent: the children of a
// sliding box travel with it, and a slide has to move the box alone.
GameObject& box(GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
  GameObject& object = parent.addChild(name);
  object.transform().anchoredPosition = at;
  object.transform().sizeDelta = size;
  return object;
}

// Taps pass through a picture unless `takesTaps` is set. Decoration leaves it off so that it can't
// block a button. Backgrounds of panels with a closing area set it, or a tap on the panel itself
// would reach that area and close the panel.
Image& picture(GameObject& object, const std::string& sprite, bool takesTaps = false) {
  auto& image = object.addComponent<Image>(sprite);
  image.raycastTarget = takesTaps;
  return image;
}

// Returns the Text component rather than its object, so a caller can store it in the behaviour
// that fills it later. It takes no taps, which leaves them to whatever lies beneath.
Text& label(GameObject& parent, const std::string& name, Vec2 at, Vec2 size, std::string initial = {}) {
  GameObject& object = box(parent, name, at, size);
  auto& text = object.addComponent<Text>(std::move(initial));
  text.raycastTarget = false;
  text.alignment = Text::Align::Center;
  return text;
}

// An empty caption creates no "Text" child. Code that looks that child up by name, as Build does
// for the sound and vibration buttons, must therefore pass a caption.
GameObject& button(GameObject& parent, const std::string& name, const std::string& caption, Vec2 at, Vec2 size,
                   std::function<void()> onClick) {
  GameObject& object = box(parent, name, at, size);
  picture(object, "button", true);
  object.addComponent<Button>().onClick.add(std::move(onClick));
  if (!caption.empty()) {
    GameObject& text = object.addChild("Text");
    text.transform().stretchToParent();
    auto& words = text.addComponent<Text>(caption);
    words.raycastTarget = false;
    words.alignment = Text::Align::Center;
    // Half the button's height, capped at 32: a button 60 high gets size 30, one 80 high would get
    // 40 and is held at 32.
    words.fontSize = std::min(32, static_cast<int>(size.y * 0.5f));
  }
  return object;
}

// A full-screen closing area under a sliding box: tapping beside the box closes it.
GameObject& closingArea(GameObject& parent, const std::string& name, std::function<void()> onClick) {
  GameObject& area = parent.addChild(name);
  area.transform().stretchToParent();
  auto& image = picture(area, "", true);
  image.color = {0.0f, 0.0f, 0.0f, 0.4f};
  area.addComponent<Button>().onClick.add(std::move(onClick));
  // Starts hidden: an active area covers its whole parent and would swallow the taps meant for the
  // table below.
  area.setActive(false);
  return area;
}

// Turns a member function into a click handler that does nothing once its Ref is empty. T is
// deduced from both arguments, so the method must be declared in the owner's own class; an
// inherited one gives two different types and does not compile.
template <class T>
std::function<void()> call(T& owner, void (T::*method)()) {
  return [ref = Ref<T>(&owner), method] {
    if (ref) (ref.get()->*method)();
  };
}

// One result row: name, result, points, last column, the groups, the marks.
void buildResultRow(GameObject& rows, int index, ResultManager*& out, float groupOffset) {
  // The row's own position stays zero because the VerticalLayout on `rows` places it; the offsets
  // below are local to the row.
  GameObject& row = box(rows, "Row" + std::to_string(index), {}, {1700.0f, 110.0f});
  auto& manager = row.addComponent<ResultManager>();
  GameObject& win = box(row, "WinBG", {}, {1700.0f, 110.0f});
  picture(win, "win_border");
  manager.WinBG = &win;
  GameObject& icon = box(row, "LocalPlayerIcon", {-820.0f, 0.0f}, {40.0f, 40.0f});
  picture(icon, "avatar");
  manager.LocalPlayerIcon = &icon;
  manager.Name = &label(row, "Name", {-680.0f, 0.0f}, {220.0f, 50.0f});
  manager.Result = &label(row, "Result", {-460.0f, 0.0f}, {200.0f, 50.0f});
  GameObject& cards = box(row, "Cards", {-340.0f, 40.0f}, {0.0f, 110.0f});
  // The box has no width, so it is pinned by its top left corner: x -340 is the edge from which
  // the card groups extend to the right.
  cards.transform().pivot = {0.0f, 1.0f};
  manager.Cards = &cards;
  GameObject& pending = box(row, "PendingText", {0.0f, 0.0f}, {500.0f, 50.0f});
  pending.addComponent<Text>("Playing...").raycastTarget = false;
  manager.PendingText = &pending;
  manager.Points = &label(row, "Points", {560.0f, 0.0f}, {160.0f, 50.0f});
  manager.Amount = &label(row, "Amount", {740.0f, 0.0f}, {200.0f, 50.0f});
  manager.groupOffset = groupOffset;
  // Hidden from the start, so a row that no player has been given shows neither an empty frame nor
  // its "Playing..." text.
  row.setActive(false);
  out = &manager;
}

// Dereferences `room.manager` and its ResultPanel without a test; Build has checked both before
// calling.
void buildResults(GameObject& controller, RoomManager& room, SoundsManager* sounds) {
  MultiplayerSceneManager& session = *room.manager;
  GameObject& panel = *session.ResultPanel;
  auto& results = controller.addComponent<ResultPanelManager>();
  auto& list = controller.addComponent<DealSelection_Result>();
  results.room = &room;
  results.rounds = &list;
  list.sounds = sounds;
  // A stored round goes through the same updateResultPanel as a live one. The lookup uses find,
  // since operator[] would add an empty round for an unknown index; such an index leaves the panel
  // as it is.
  list.showRound = [ref = Ref<ResultPanelManager>(&results), &session](int roundIndex) {
    const auto stored = session.RoundsResult.find(roundIndex);
    if (ref && stored != session.RoundsResult.end()) ref->updateResultPanel(stored->second);
  };
  // Erasing by key does nothing when the round is not stored, so forgetting a round twice does no
  // harm.
  list.forgetRound = [manager = room.manager](int roundIndex) {
    if (manager) manager->RoundsResult.erase(roundIndex);
  };

  // The header shares its x offsets with buildResultRow (-680, -460, 560 and 740) and its width of
  // 1700 with the rows. Move a column in both places, or the titles no longer stand above their
  // values.
  GameObject& header = box(panel, "Header", {0.0f, 430.0f}, {1700.0f, 60.0f});
  label(header, "Name", {-680.0f, 0.0f}, {220.0f, 50.0f}, "NAME");
  label(header, "Result", {-460.0f, 0.0f}, {200.0f, 50.0f}, "RESULT");
  label(header, "Cards", {0.0f, 0.0f}, {500.0f, 50.0f}, "CARDS");
  label(header, "Points", {560.0f, 0.0f}, {160.0f, 50.0f}, "POINTS");
  results.Result_LastCol = &label(header, "LastCol", {740.0f, 0.0f}, {200.0f, 50.0f}, "AMOUNT");

  GameObject& rows = box(panel, "Rows", {0.0f, 40.0f}, {1700.0f, 700.0f});
  auto& layout = rows.addComponent<tp::engine::VerticalLayout>();
  layout.spacing = 6.0f;
  const float groupOffset = room.table ? room.table->cardgroupOffset : 30.0f;
  // Makes "Row0" to "Row5". ResultRows needs one row per seat, so a table with more than six seats
  // needs a larger kResultRows.
  for (int i = 0; i < TablePanels::kResultRows; ++i) {
    ResultManager* row = nullptr;
    buildResultRow(rows, i, row, groupOffset);
    results.ResultRows.emplace_back(row);
  }

  GameObject& lobby = button(panel, "LobbyBtn", "Lobby", {700.0f, -470.0f}, {200.0f, 80.0f},
                             call(session, &MultiplayerSceneManager::LeaveGame));
  results.ResultLobbyBtn = &lobby;
  list.SelectedRound = &label(panel, "SelectedRound", {-700.0f, -470.0f}, {300.0f, 60.0f});
  button(panel, "RoundsBtn", "Rounds", {-420.0f, -470.0f}, {200.0f, 80.0f},
         call(list, &DealSelection_Result::ShowSelection));

  // The closing area is created before the list box. Later siblings are drawn on top, so the box
  // stays above the area and its buttons get their own taps; the history, menu and information
  // panels depend on the same order.
  list.hideBtn = &closingArea(panel, "RoundListClose", call(list, &DealSelection_Result::HideSelection));
  GameObject& listBox = box(panel, "RoundList", {-1200.0f, 0.0f}, {300.0f, 900.0f});
  picture(listBox, "panel", true);
  GameObject& buttons = box(listBox, "Buttons", {}, {260.0f, 860.0f});
  auto& buttonLayout = buttons.addComponent<tp::engine::VerticalLayout>();
  buttonLayout.spacing = 10.0f;
  list.RoundBtn_Parent = &buttons;
  // Runs on the new root object of each round button. It captures nothing and so stays valid after
  // this function returns; caption and click handler are left unset here.
  list.RoundBtn_Template = [](GameObject& root) {
    root.transform().sizeDelta = {240.0f, 70.0f};
    picture(root, "button", true);
    root.addComponent<Button>();
    GameObject& text = root.addChild("Text");
    text.transform().stretchToParent();
    text.addComponent<Text>().raycastTarget = false;
  };
  list.dealSelectionBox.box = &listBox;
  list.dealSelectionBox.hidePos = {-1200.0f, 0.0f};
  list.dealSelectionBox.showPos = {-800.0f, 0.0f};
}

void buildObjectives(GameObject& controller, RoomManager& room, SoundsManager* sounds) {
  MultiplayeScenetable& table = *room.table;
  GameObject& strip = *table.ObjectivesPanel;
  auto& objectives = controller.addComponent<ObjectivesManager>();
  objectives.sounds = sounds;
  objectives.strip = &strip;
  // Below the room label; out, only the arrow shows at the screen's left edge.
  const Vec2 out{-570.0f, -40.0f};
  GameObject& stripBox = box(strip, "Box", out, {420.0f, 40.0f});
  picture(stripBox, "points_bg");
  const char* names[] = {"PureSequence", "Sequence", "Points"};
  const char* captions[] = {"Pure Seq.", "2nd Seq.", "0 Points"};
  // `names`, `captions` and objectiveTicks share the index, so reordering one means reordering the
  // others. The x positions come out as -140, -10 and 120: the step equals the entry width of 130,
  // so the entries touch without overlapping.
  for (std::size_t i = 0; i < 3; ++i) {
    GameObject& entry = box(stripBox, names[i], {-140.0f + 130.0f * static_cast<float>(i), 0.0f}, {130.0f, 40.0f});
    GameObject& tick = box(entry, "Tick", {-48.0f, 0.0f}, {26.0f, 26.0f});
    objectives.objectiveTicks[i] = &picture(tick, objectives.incompleteTick);
    label(entry, "Text", {14.0f, 0.0f}, {100.0f, 40.0f}, captions[i]).fontSize = 20;
  }
  // At x 225 in a box 420 wide the arrow lies past the right edge (210), which keeps it within
  // reach while the rest of the strip is out of view.
  GameObject& arrow = button(stripBox, "Arrow", "", {225.0f, 0.0f}, {30.0f, 40.0f},
                             call(objectives, &ObjectivesManager::ToggleObjectives));
  objectives.toggleArrow = arrow.getComponent<Image>();
  // The box was created at the same `out` position, so the first slide starts from where the strip
  // already stands.
  objectives.objectivesBox.box = &stripBox;
  objectives.objectivesBox.hidePos = out;
  objectives.objectivesBox.showPos = {-150.0f, -40.0f};

  const Ref<ObjectivesManager> ref(&objectives);
  // Showing goes through the delayed call, hiding through the direct one.
  room.onObjectives.add([ref](bool shown) {
    if (!ref) return;
    if (shown) {
      ref->ShowObjectivesDelayed();
    } else {
      ref->HideObjectives();
    }
  });
  // The three flags are plain bools, so the compiler can't catch a swap: their order must match
  // the order in which the event passes them.
  room.onObjectiveState.add([ref](bool pure, bool second, bool zero) {
    if (!ref) return;
    ref->SetObjectives(Objective::PureSequence, pure);
    ref->SetObjectives(Objective::Sequence, second);
    ref->SetObjectives(Objective::Points, zero);
  });
}

// The two panels hang on the canvas while CardHistory sits on `controller`, so the behaviour stays
// active while its boxes are hidden.
void buildHistory(GameObject& canvas, GameObject& controller, RoomManager& room, SoundsManager* sounds) {
  auto& history = controller.addComponent<CardHistory>();
  history.sounds = sounds;
  history.table = room.table;

  history.hideBtn_openDeck = &closingArea(canvas, "HistoryClose", call(history, &CardHistory::HideHistory));
  // Both panels share one closing area: a tap beside either of them ends in the same HideHistory.
  history.hideBtn_playerHistory = history.hideBtn_openDeck;
  GameObject& openDeck = box(canvas, "OpenDeckPanel", {1400.0f, 140.0f}, {620.0f, 760.0f});
  picture(openDeck, "panel", true);
  const char* suits[] = {"Hearts", "Diamonds", "Clubs", "Spades"};
  // The index ties each section to its letter in kSuits and to its slot in OpenDeck_Parents and
  // SuitObjs, so `suits` must keep the order of kSuits. The sections stand at y 260, 130, 0 and
  // -130; at 124 high that leaves gaps of 6.
  for (std::size_t s = 0; s < 4; ++s) {
    GameObject& section = box(openDeck, suits[s], {0.0f, 260.0f - 130.0f * static_cast<float>(s)}, {600.0f, 124.0f});
    label(section, "Suit", {-250.0f, 0.0f}, {90.0f, 50.0f}, std::string(1, CardHistory::kSuits[s]));
    GameObject& rows = box(section, "Rows", {50.0f, 0.0f}, {500.0f, 124.0f});
    auto& layout = rows.addComponent<tp::engine::HorizontalLayout>();
    layout.spacing = 4.0f;
    history.OpenDeck_Parents[s] = &rows;
    history.SuitObjs[s] = &section;
  }
  GameObject& pile = box(openDeck, "Pile", {0.0f, -320.0f}, {600.0f, 100.0f});
  // Negative spacing makes neighbouring cards overlap by 40, so a long pile takes less width.
  pile.addComponent<tp::engine::HorizontalLayout>().spacing = -40.0f;
  history.HistoryParent = &pile;
  history.OpenDeck_CardTemplate = [](GameObject& root) {
    root.transform().sizeDelta = {40.0f, 110.0f};
    auto& row = root.addComponent<OpenDeck_Card>();
    GameObject& slots = root.addChild("Slots");
    slots.transform().stretchToParent();
    slots.addComponent<tp::engine::VerticalLayout>().spacing = 2.0f;
    row.Parent = &slots;
    row.slotTemplate = [](GameObject& slot) {
      slot.setName("Slot");
      // Three slots fill the column of 110: 3 x 35 plus two gaps of 2 make 109. A fourth would run
      // over the edge.
      slot.transform().sizeDelta = {40.0f, 35.0f};
      auto& text = slot.addComponent<Text>();
      text.raycastTarget = false;
      text.alignment = Text::Align::Center;
    };
    // The first slot is made from slotTemplate like any later one, so they look alike, and it must
    // be set before this line runs. `Card` then points at that slot's text.
    GameObject& first = root.world().instantiate(row.slotTemplate, &slots);
    row.Card = first.getComponent<Text>();
  };
  history.openDeckBox.box = &openDeck;
  history.openDeckBox.hidePos = {1400.0f, 140.0f};
  history.openDeckBox.showPos = {640.0f, 140.0f};
  history.openDeckBox.rest();  // built out of sight: nothing to slide at start

  // Mirrors the open deck on the other side: this panel slides in from the left, from x -1400 to
  // -640, while the open deck goes from 1400 to 640, so the two can stand side by side.
  GameObject& players = box(canvas, "PlayerHistoryPanel", {-1400.0f, 140.0f}, {620.0f, 760.0f});
  picture(players, "panel", true);
  GameObject& playerRows = box(players, "Rows", {}, {600.0f, 740.0f});
  playerRows.addComponent<tp::engine::VerticalLayout>().spacing = 8.0f;
  history.PlayerHistory_Parent = &playerRows;
  // Builds one player's row: the name on the left, and beside it an empty box whose
  // HorizontalLayout lines up whatever cards are added to it.
  history.PlayerHistory_Template = [](GameObject& root) {
    root.transform().sizeDelta = {600.0f, 80.0f};
    auto& row = root.addComponent<PlayerCard_History>();
    row.PlayerName = &label(root, "PlayerName", {-220.0f, 0.0f}, {150.0f, 50.0f});
    GameObject& cards = box(root, "Cards", {80.0f, 0.0f}, {440.0f, 80.0f});
    cards.addComponent<tp::engine::HorizontalLayout>().spacing = 2.0f;
    row.CardsParent = &cards;
  };
  history.playerHistoryBox.box = &players;
  history.playerHistoryBox.hidePos = {-1400.0f, 140.0f};
  history.playerHistoryBox.showPos = {-640.0f, 140.0f};
  history.playerHistoryBox.rest();  // built out of sight: nothing to slide at start

  const Ref<CardHistory> ref(&history);
  room.onCardHistory.add([ref](const ServerResponses::CardHistory& record) {
    if (ref) ref->UpdateCardHistory(record);
  });
}

// `deposit` and `results` must already exist, because the menu's callbacks are bound to them here.
void buildMenu(GameObject& canvas, GameObject& controller, RoomManager& room, SoundsManager* sounds,
               DepositManager& deposit, ResultPanelManager& results) {
  auto& menu = controller.addComponent<MenuManager>();
  menu.sounds = sounds;
  menu.hideBtn = &closingArea(canvas, "MenuClose", call(menu, &MenuManager::HideMenu));
  GameObject& menuBox = box(canvas, "Menu", {-1300.0f, 0.0f}, {420.0f, 1080.0f});
  picture(menuBox, "panel", true);
  // The lambda may capture by reference because it is used only while this function runs. The
  // click handler it creates comes from call() and holds its own Ref, so it outlives the lambda.
  const auto toggle = [&menuBox, &menu](const char* name, const char* caption, float y, void (MenuManager::*on)()) {
    GameObject& entry = button(menuBox, name, caption, {0.0f, y}, {360.0f, 90.0f}, call(menu, on));
    GameObject& sw = box(entry, "Switch", {130.0f, 0.0f}, {80.0f, 40.0f});
    // Each switch is built with the off picture whatever the stored setting is; the returned image
    // is what MenuManager keeps for changing it.
    return &picture(sw, menu.offToggle);
  };
  menu.musicToggle = toggle("Music", "Music", 380.0f, &MenuManager::OnClickMusicToggle);
  menu.soundToggle = toggle("Sound", "Sound", 270.0f, &MenuManager::OnClickSoundToggle);
  menu.VibrationToggle = toggle("Vibration", "Vibration", 160.0f, &MenuManager::OnClickVibrateToggle);
  button(menuBox, "Scoreboard", "Scoreboard", {0.0f, 20.0f}, {360.0f, 90.0f},
         call(menu, &MenuManager::OnClickScoreboard));
  button(menuBox, "AddCash", "Add Cash", {0.0f, -90.0f}, {360.0f, 90.0f}, call(menu, &MenuManager::OnClickAddCash));
  button(menuBox, "Exit", "Leave Table", {0.0f, -200.0f}, {360.0f, 90.0f}, call(menu, &MenuManager::OnClickExit));
  menu.menuBox.box = &menuBox;
  menu.menuBox.hidePos = {-1300.0f, 0.0f};
  menu.menuBox.showPos = {-750.0f, 0.0f};
  menu.menuBox.rest();  // built out of sight: nothing to slide at start
  // The menu gets plain callbacks for the scoreboard, the deposit box and leaving, so it needs no
  // knowledge of the classes behind them.
  menu.scoreboard = call(results, &ResultPanelManager::ShowScoreboard);
  menu.addCash = [ref = Ref<DepositManager>(&deposit)] {
    if (ref) ref->Display();
  };
  menu.leaveTable = call(*room.manager, &MultiplayerSceneManager::LeaveGame);
}

// Returns the manager because Build still needs it for the reset, the back key and the "Info"
// button.
InfoManager& buildInfo(GameObject& canvas, GameObject& controller, RoomManager& room, SoundsManager* sounds) {
  auto& info = controller.addComponent<InfoManager>();
  info.sounds = sounds;
  info.hideBtn = &closingArea(canvas, "InfoClose", call(info, &InfoManager::HideInfo));
  GameObject& infoBox = box(canvas, "Info", {1300.0f, 0.0f}, {520.0f, 1080.0f});
  picture(infoBox, "panel", true);
  GameObject& rows = box(infoBox, "Rows", {}, {480.0f, 1000.0f});
  rows.addComponent<tp::engine::VerticalLayout>().spacing = 6.0f;
  info.InfoOption_Parent = &rows;
  info.InfoOption_Template = [](GameObject& root) {
    root.transform().sizeDelta = {480.0f, 60.0f};
    auto& option = root.addComponent<InfoOptions>();
    // Key and value stand 240 apart and are 230 wide each, which leaves a gap of 10 between the
    // columns.
    option.Key = &label(root, "Key", {-120.0f, 0.0f}, {230.0f, 56.0f});
    option.Value = &label(root, "Value", {120.0f, 0.0f}, {230.0f, 56.0f});
  };
  info.infoBox.box = &infoBox;
  info.infoBox.hidePos = {1300.0f, 0.0f};
  info.infoBox.showPos = {700.0f, 0.0f};
  info.infoBox.rest();  // built out of sight: nothing to slide at start
  // Keys and values arrive as two separate lists and are handed on unchanged; no lengths are
  // compared here.
  room.onInfo.add(
      [ref = Ref<InfoManager>(&info)](const std::vector<std::string>& keys, const std::vector<std::string>& values) {
        if (ref) ref->SetInfo(keys, values);
      });
  return info;
}

}  // namespace

void TablePanels::Build(GameObject& canvas, GameObject& surface, GameObject& controller, RoomManager& room,
                        tp::engine::Services& services, const std::string& paymentPageAddress) {
  // The helpers dereference these four pointers without testing them. Returning before the first
  // object is created means a table gets either its panels or nothing, not a half-built set.
  if (!room.manager || !room.table || !room.manager->ResultPanel || !room.table->ObjectivesPanel) return;
  SoundsManager* sounds = room.soundsManager.get();
  GameObject& panels = controller.addChild("Panels");
  buildResults(panels, room, sounds);
  buildObjectives(panels, room, sounds);
  buildHistory(canvas, panels, room, sounds);
  DepositManager& deposit = DepositManager::Add(canvas, services, paymentPageAddress);
  // The lookup can be dereferenced because buildResults has just added the component to `panels`;
  // moving buildMenu ahead of it would break that.
  buildMenu(canvas, panels, room, sounds, deposit, *panels.getComponent<ResultPanelManager>());
  InfoManager& info = buildInfo(canvas, panels, room, sounds);

  auto* results = panels.getComponent<ResultPanelManager>();
  room.onResult.add([ref = Ref<ResultPanelManager>(results)](const std::string& rawJson) {
    if (ref) ref->updateResultPanel(rawJson);
  });
  auto* history = panels.getComponent<CardHistory>();
  auto* menu = panels.getComponent<MenuManager>();
  // Clears the recorded history as well as resetting its panel; for the menu and the information
  // only the panel is reset. Each Ref is tested by itself, so one missing panel doesn't keep the
  // others from being reset.
  room.onResetPanels.add([h = Ref<CardHistory>(history), m = Ref<MenuManager>(menu), i = Ref<InfoManager>(&info)] {
    if (h) {
      h->ResetHistory();
      h->ResetObj();
    }
    if (m) m->ResetObj();
    if (i) i->ResetObj();
  });

  // The back key closes the deposit box, then the menu, the information, the card history.
  room.backKeyPanels.emplace_back([d = Ref<DepositManager>(&deposit)] {
    // False means this panel was not open and the key is still free for another; true means the
    // key has been used up. The order in which the entries are appended sets their priority.
    if (!d || !d->isActive()) return false;
    d->Hide();
    return true;
  });
  room.backKeyPanels.emplace_back([m = Ref<MenuManager>(menu)] {
    if (!m || !m->isActive()) return false;
    m->HideMenu();
    return true;
  });
  room.backKeyPanels.emplace_back([i = Ref<InfoManager>(&info)] {
    if (!i || !i->isActive()) return false;
    i->HideInfo();
    return true;
  });
  room.backKeyPanels.emplace_back([h = Ref<CardHistory>(history)] {
    if (!h || !h->isActive()) return false;
    h->_HideHistory();
    return true;
  });

  // The table's buttons for the panels, down the right edge below the balance.
  button(surface, "MenuBtn", "Menu", {870.0f, 420.0f}, {160.0f, 60.0f}, call(*menu, &MenuManager::ShowMenu));
  button(surface, "InfoBtn", "Info", {870.0f, 350.0f}, {160.0f, 60.0f}, call(info, &InfoManager::ShowInfo));
  button(surface, "HistoryBtn", "History", {870.0f, 280.0f}, {160.0f, 60.0f},
         call(*history, &CardHistory::ShowHistory));
  // Down the left edge between the seats, clear of the hand. Another table with the same
  // stakes (the several-tables holder of the screen), then the sound and vibration switches.
  button(surface, "AddTableBtn", "New Table", {-830.0f, 40.0f}, {220.0f, 60.0f}, [] {
    if (MultipleRoomsHandler* tables = MultipleRoomsHandler::instance()) tables->AddNewRoom();
  });
  auto& toggles = panels.addComponent<TableToggles>();
  toggles.sounds = sounds;
  GameObject& soundBtn = button(surface, "SoundBtn", "Sound ON", {-830.0f, -30.0f}, {220.0f, 60.0f},
                                call(toggles, &TableToggles::OnSoundClick));
  // The "Text" child exists because the button was given a caption; with an empty one find would
  // have nothing to return here.
  toggles.SoundButtontext = soundBtn.find("Text")->getComponent<Text>();
  GameObject& vibrateBtn = button(surface, "VibrateBtn", "Vibrate ON", {-830.0f, -100.0f}, {220.0f, 60.0f},
                                  call(toggles, &TableToggles::OnVibrateClick));
  toggles.VibrateButtontext = vibrateBtn.find("Text")->getComponent<Text>();
  // The menu and these two buttons show the same stored settings, so a switch made in the menu has
  // to refresh the texts on the table too.
  menu->onSettingsChanged = [t = Ref<TableToggles>(&toggles)] {
    if (t) t->refreshTexts();
  };
}

}  // namespace Velmora::Rummy
