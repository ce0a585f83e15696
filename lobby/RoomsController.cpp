/*
 * Turns one game's catalogue record into a table of rooms, and a click on a row's play button into
 * a find-room request. RoomsController makes a tab for each variation that has rooms, and choosing
 * a tab rebuilds the headings and refills the rows. Columns and values are matched by index: entry
 * i of a variation's parameters describes entry i of a room's data. OnSelectRoom checks the fee
 * and the connection before it passes the request to GeneralManager. LocalVariable::isFindingRoom
 * is shared with the lobby: it is set here when a search starts and blocks further clicks until it
 * is cleared.
 */
#include "lobby/RoomsController.hpp"

#include "lobby/LobbyPanelFrame.hpp"
#include "lobby/GameBoxController.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "lobby/MainSceneUiHandler.hpp"

#include "app/GeneralFX.hpp"
#include "app/GeneralManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/HorizontalLayout.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/VerticalLayout.hpp"
#include "net/client/Client.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

namespace Velmora {
namespace {

using APIClasses::GetGameDetails_Room;
using APIClasses::GetGameDetails_RoomParameter;
using tp::engine::GameObject;

// The strip and heading heights serve twice, for sizing those areas and in _SetData for placing
// the rows beneath them, so both uses must keep the same values.
constexpr float kTabStripHeight = 110.0f;
constexpr float kHeadingHeight = 90.0f;
constexpr float kRowHeight = 120.0f;
constexpr double kDefaultWaitSeconds = 5.0;

// to_chars without a precision writes the shortest text that reads back as the same double,
// independent of locale: 5.0 gives "5" and 2.5 gives "2.5". The buffer is large enough for any
// double in that form.
std::string shortestNumber(double value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
  return std::string(buffer, end);
}

// The first visible play-information parameter, or none.
std::optional<std::size_t> playColumn(const std::vector<GetGameDetails_RoomParameter>& parameters) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].isVisible && parameters[i].isPlayInfo) return i;
  }
  return std::nullopt;
}

// `dimension` is a percentage of the area's current width: 25 in an area 1040 wide gives 260. The
// area must therefore have been laid out before this is called.
float columnWidth(const GameObject& area, const GetGameDetails_RoomParameter& parameter) {
  return area.transform().size().x * static_cast<float>(parameter.dimension) / 100.0f;
}

// Anchors the area to the top edge of its parent at full width. Its y size is then its height, and
// a negative y position moves it down.
GameObject& placeArea(GameObject& parent, const char* name) {
  GameObject& area = parent.addChild(name);
  area.transform().anchorMin = {0.0f, 1.0f};
  area.transform().anchorMax = {1.0f, 1.0f};
  area.transform().pivot = {0.5f, 1.0f};
  return area;
}

// `into` is the component's own field, filled in here. The label stretches with the cell, so the
// SetData methods need only change the cell's width.
void addCellText(GameObject& root, tp::engine::Ref<tp::engine::Text>& into, int fontSize) {
  root.transform().sizeDelta = {100.0f, kRowHeight};
  into = &LobbyWidgets::AddLabel(root, "Text", "", {100.0f, kRowHeight}, {0.0f, 0.0f}, fontSize);
  into->gameObject().transform().stretchToParent();
}

}  // namespace

// --- the find-room request -------------------------------------------------------------

FindRoomRequest FindRoomRequest::From(const GetGameDetails_Room& room,
                                      const std::vector<GetGameDetails_RoomParameter>& parameters, int variationId,
                                      float waitTime) {
  FindRoomRequest request;
  auto& map = request.parameters;
  // The two lists may differ in length; entries without a partner are left out instead of being
  // read past the end.
  const std::size_t count = std::min(parameters.size(), room.data.size());
  // try_emplace keeps the first value for a name. Of two parameters with the same hidden name the
  // earlier wins, and a parameter called "room_id", "variation_id" or "wait_time" takes precedence
  // over the values added below.
  for (std::size_t i = 0; i < count; ++i) map.try_emplace(parameters[i].hiddenName, room.data[i]);
  map.try_emplace("variation_id", std::to_string(variationId));
  map.try_emplace("room_id", std::to_string(room.id));
  // Zero or a negative wait falls back to the default and is sent as "5"; 7.5 is sent as "7.5".
  map.try_emplace("wait_time", shortestNumber(waitTime > 0 ? static_cast<double>(waitTime) : kDefaultWaitSeconds));

  // The fallback covers only a missing key. A key that is present goes through ToInt, whatever its
  // text.
  auto integer = [&map](const char* key, int fallback) {
    auto it = map.find(key);
    return it == map.end() ? fallback : ValueExtensions::ToInt(it->second);
  };
  request.minPlayers = integer("min_players", 1);
  request.maxPlayers = integer("max_players", 2);
  request.playerRemoveTime = integer("remove_player_time", 0);
  request.timeToDestroy = integer("room_destroy_time", 0);
  auto fee = map.find("entry_fee");
  // A room without an entry fee counts as free in the balance check of OnSelectRoom.
  request.entryFee = fee == map.end() ? 0.0 : ValueExtensions::ToDouble(fee->second);
  return request;
}

// --- tabs and cells --------------------------------------------------------------------

void VariationBoxController::Build(GameObject& root) {
  root.transform().sizeDelta = {260.0f, 90.0f};
  auto& box = root.addComponent<VariationBoxController>();
  root.addComponent<tp::engine::Image>("button");
  root.addComponent<tp::engine::Button>().onClick.add([&box] { box.OnSelectVariation(); });
  box.DefaultTitle = &LobbyWidgets::AddLabel(root, "Default", "", {260.0f, 90.0f}, {0.0f, 0.0f}, 30);
  box.DefaultObj = &box.DefaultTitle->gameObject();
  box.SelectedTitle = &LobbyWidgets::AddLabel(root, "Selected", "", {260.0f, 90.0f}, {0.0f, 0.0f}, 32);
  box.SelectedTitle->color = {0.1f, 0.1f, 0.15f, 1.0f};  // dark on the button: the chosen one
  box.SelectedObj = &box.SelectedTitle->gameObject();
}

void VariationBoxController::OnSelectVariation() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // Stays empty until _SetData assigns it, and a click before that only plays the sound.
  if (selectAction) selectAction();
}

void VariationBoxController::SetSelected(bool selected) {
  SelectedObj->setActive(selected);
  DefaultObj->setActive(!selected);
}

void HeadingTextController::Build(GameObject& root) {
  addCellText(root, root.addComponent<HeadingTextController>().Title, 28);
}
// Changes the width alone; the height stays at the row height given in Build.
void HeadingTextController::SetData(float width, const std::string& title) {
  transform().sizeDelta.x = width;
  Title->text = title;
}

void DataTextController::Build(GameObject& root) {
  addCellText(root, root.addComponent<DataTextController>().Value, 32);
}
void DataTextController::SetData(float width, const std::string& value) {
  transform().sizeDelta.x = width;
  Value->text = value;
}

void DataPlayController::Build(GameObject& root) {
  auto& cell = root.addComponent<DataPlayController>();
  addCellText(root, cell.Value, 32);
  root.addComponent<tp::engine::Image>("button_green");
  root.addComponent<tp::engine::Button>().onClick.add([&cell] { cell.OnClickPlayBtn(); });
}
void DataPlayController::SetData(float width, const std::string& value, std::function<void()> action) {
  transform().sizeDelta.x = width;
  Value->text = value;
  // Called by OnClickPlayBtn. The row passes in an action that carries the room, so the cell
  // itself knows nothing about rooms.
  selectAction = std::move(action);
}
void DataPlayController::OnClickPlayBtn() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  if (selectAction) selectAction();
}

// --- rows ------------------------------------------------------------------------------

void RoomDataRowController::Build(GameObject& root) {
  root.transform().sizeDelta = {1040.0f, kRowHeight};
  auto& row = root.addComponent<RoomDataRowController>();
  // The background takes no pointer hits, so it does not get in the way of input meant for other
  // elements.
  root.addComponent<tp::engine::Image>("panel").raycastTarget = false;
  GameObject& cells = root.addChild("DataParent");
  cells.transform().stretchToParent();
  cells.addComponent<tp::engine::HorizontalLayout>().crossAlign = tp::engine::LayoutGroup::Align::Center;
  row.DataParent = &cells;
}

void RoomDataRowController::SetData(const GetGameDetails_Room& room,
                                    const std::vector<GetGameDetails_RoomParameter>& parameters, int variationId) {
  // SetRooms reuses rows, so the cells of the previous room have to go first.
  LobbyWidgets::DiscardChildren(*DataParent);
  const std::size_t count = std::min(parameters.size(), room.data.size());
  for (std::size_t i = 0; i < count; ++i) {
    // Play-information columns are left out here, and the first visible one is added after the
    // loop. With visible fee, play and prize columns in that order, the row reads fee, prize,
    // play. SetHeading uses the same order, which keeps headings above their values.
    if (!parameters[i].isVisible || parameters[i].isPlayInfo) continue;
    auto& cell = world().instantiate(DataTextController::Build, DataParent.get());
    cell.setName("Cell_" + parameters[i].hiddenName);
    cell.getComponent<DataTextController>()->SetData(columnWidth(*DataParent, parameters[i]), room.data[i]);
  }
  const auto play = playColumn(parameters);
  // A variation without a play column, or a room whose data stops short of it, gets a row with no
  // button.
  if (!play || *play >= room.data.size()) return;
  auto& cell = world().instantiate(DataPlayController::Build, DataParent.get());
  cell.setName("PlayBtn");
  // The action copies the room and its parameters, because the references passed to this method
  // need not last until the click.
  cell.getComponent<DataPlayController>()->SetData(
      columnWidth(*DataParent, parameters[*play]), room.data[*play],
      [this, room, parameters, variationId] { OnSelectRoom(room, parameters, variationId); });
}

void RoomDataRowController::OnSelectRoom(const GetGameDetails_Room& room,
                                         const std::vector<GetGameDetails_RoomParameter>& parameters, int variationId) {
  // One search at a time: a second click returns without a message.
  if (LocalVariable::isFindingRoom) return;
  FindRoomRequest request = FindRoomRequest::From(room, parameters, variationId, LocalVariable::waitTime);
  GeneralFX* fx = GeneralFX::instance();
  // A fee equal to the balance is accepted; with a balance of 50, a room at 50 passes and one at
  // 51 brings up the dialog.
  if (request.entryFee > LocalPlayer::balance()) {
    if (fx != nullptr) fx->ShowDialog(kInsufficientBalanceMessage);
    return;
  }
  GeneralManager* manager = GeneralManager::instance();
  if (!Corvane::Client::isMasterConnected() || manager == nullptr) {
    if (fx != nullptr) fx->ShowDialog(GeneralManager::kCouldNotConnectMessage);
    return;
  }
  // Set only after every check has passed, since an early return with the flag set would block all
  // rows. It also precedes the coroutine, so a click during the search is already ignored.
  LocalVariable::isFindingRoom = true;
  // Started on the manager, not on this row, because the row can be discarded while the search
  // goes on. Moving `parameters` out does not affect the other fields of the request read in the
  // same call.
  manager->StartCoroutine(manager->FindRoom(std::move(request.parameters), request.minPlayers, request.maxPlayers,
                                            request.playerRemoveTime, request.timeToDestroy));
}

// --- the room list ---------------------------------------------------------------------

RoomsController& RoomsController::Build(GameObject& parent) {
  // The title is empty because the panel is built once for whichever game comes; _SetData sets it.
  RoomsController& rooms = AddLobbyPanel<RoomsController>(parent, "Rooms", "");
  GameObject& content = *rooms.Content;

  GameObject& info = placeArea(content, "GameInfo");
  info.transform().sizeDelta = {-40.0f, 180.0f};
  rooms.GameIcon = &LobbyWidgets::AddImage(info, "GameIcon", "", {150.0f, 150.0f}, {-420.0f, 0.0f});
  rooms.GameName = &LobbyWidgets::AddLabel(info, "GameName", "", {520.0f, 90.0f}, {-70.0f, 30.0f}, 44,
                                           tp::engine::Text::Align::Left);
  rooms.Balance = &LobbyWidgets::AddLabel(info, "Balance", "", {300.0f, 70.0f}, {370.0f, 30.0f}, 32);
  LobbyWidgets::AddButton(info, "TxnHistoryBtn", "History", {240.0f, 80.0f}, {-10.0f, -50.0f}).onClick.add([&rooms] {
    rooms.OnClickTxnHistory();
  });
  LobbyWidgets::AddButton(info, "HowToPlayBtn", "How to Play", {280.0f, 80.0f}, {300.0f, -50.0f}).onClick.add([&rooms] {
    rooms.OnClickHowToPlay();
  });

  GameObject& area = content.addChild("ContentRect");
  area.transform().stretchToParent();
  // The area is 200 shorter than the content and, about a centred pivot, 100 lower, which leaves
  // the whole 200 free at the top for the game info. In content 1400 high it is 1200 high and ends
  // level with the bottom.
  area.transform().sizeDelta = {-40.0f, -200.0f};
  area.transform().anchoredPosition = {0.0f, -100.0f};
  rooms.ContentRect = &area;

  GameObject& tabs = placeArea(area, "VariationsObj");
  tabs.transform().sizeDelta = {0.0f, kTabStripHeight};
  GameObject& tabBoxes = tabs.addChild("VariationBox_Parent");
  tabBoxes.transform().stretchToParent();
  auto& tabLayout = tabBoxes.addComponent<tp::engine::HorizontalLayout>();
  tabLayout.spacing = 12.0f;
  tabLayout.crossAlign = tp::engine::LayoutGroup::Align::Center;
  rooms.VariationsObj = &tabs;
  rooms.VariationBox_Parent = &tabBoxes;

  GameObject& heading = placeArea(area, "HeadingRect");
  heading.transform().sizeDelta = {0.0f, kHeadingHeight};
  GameObject& headingCells = heading.addChild("Heading_Parent");
  headingCells.transform().stretchToParent();
  headingCells.addComponent<tp::engine::HorizontalLayout>();
  rooms.HeadingRect = &heading;
  rooms.Heading_Parent = &headingCells;

  GameObject& data = placeArea(area, "DataRect");
  // Clips the rows to this area. The row container grows with its contents and can be taller than
  // the area, which is what the scroll list moves.
  data.addComponent<tp::engine::RectMask>();
  auto& scroll = data.addComponent<tp::engine::ScrollList>();
  GameObject& rows = data.addChild("Row_Parent");
  rows.transform().anchorMin = {0.0f, 1.0f};
  rows.transform().anchorMax = {1.0f, 1.0f};
  rows.transform().pivot = {0.0f, 1.0f};
  rows.transform().sizeDelta = {0.0f, 0.0f};
  auto& rowLayout = rows.addComponent<tp::engine::VerticalLayout>();
  rowLayout.spacing = 10.0f;
  rowLayout.fitContent = true;
  scroll.content = &rows;
  rooms.DataRect = &data;
  rooms.Row_Parent = &rows;
  return rooms;
}

// Read on each display, so a balance that changed while the panel was closed shows up. The layout
// pass then follows the new text width.
void RoomsController::OnDisplayed() {
  Balance->text = ValueExtensions::ToKMBTFormat(LocalPlayer::balance());
  StartCoroutine(MainSceneUiHandler::ResetLayout({&Balance->gameObject()}));
}

void RoomsController::SetData(const APIClasses::GetGameDetails_Game& game) { StartCoroutine(_SetData(game)); }

// Takes the game by value so that the record lives in the coroutine past the wait, when the
// caller's reference may be gone.
tp::engine::Routine RoomsController::_SetData(APIClasses::GetGameDetails_Game game) {
  const GeneralFX* fx = GeneralFX::instance();
  // Either lookup may yield nothing, and the icon then gets an empty sprite name. The pointer is
  // used only before the first wait, so it is not held across frames.
  const GameData* art = fx != nullptr ? fx->GetGameData(game.hiddenName) : nullptr;
  GameIcon->sprite = art != nullptr ? art->roundIcon : std::string();
  GameName->text = game.displayName;
  SetTitle(game.displayName);
  LobbyWidgets::DiscardChildren(*VariationBox_Parent);
  LobbyWidgets::DiscardChildren(*Heading_Parent);
  LobbyWidgets::DiscardChildren(*Row_Parent);
  // Drops the references to the tabs just discarded; otherwise the count below would include them.
  VariationControllers.clear();
  // Discarded objects can linger as pending, as SetRooms allows for, so the frame is allowed to
  // end before new tabs join the same parent.
  co_await tp::engine::endOfFrame();

  for (const auto& variation : game.variations) {
    // A variation without rooms gets no tab, so any tab that can be chosen has at least one row to
    // show.
    if (variation.rooms.empty()) continue;
    auto& tab = world().instantiate(VariationBoxController::Build, VariationBox_Parent.get());
    tab.setName("Variation_" + std::to_string(variation.id));
    auto* box = tab.getComponent<VariationBoxController>();
    // The tab keeps its own copy, because `game` ends with this coroutine while the tabs can be
    // clicked long afterwards.
    box->Variation = variation;
    box->DefaultTitle->text = variation.displayName;
    box->SelectedTitle->text = variation.displayName;
    // Holds a Ref instead of the raw pointer, so the action does nothing if the tab has been
    // destroyed.
    box->selectAction = [this, box = tp::engine::Ref<VariationBoxController>(box)] {
      if (box) OnSelectVariations(*box);
    };
    VariationControllers.emplace_back(box);
  }

  // A single variation leaves nothing to choose, so the strip is hidden and its space goes to the
  // rows. In an area 1200 high the rows get 1200 - 110 - 90 = 1000 with the strip and 1110 without
  // it.
  const bool strip = VariationControllers.size() >= 2;
  VariationsObj->setActive(strip);
  const float top = strip ? kTabStripHeight : 0.0f;
  HeadingRect->transform().anchoredPosition = {0.0f, -top};
  DataRect->transform().anchoredPosition = {0.0f, -(top + kHeadingHeight)};
  DataRect->transform().sizeDelta = {0.0f, ContentRect->transform().size().y - top - kHeadingHeight};

  // With no tab to select, the call to front() below would be invalid. The player is sent home
  // first and then told why.
  if (VariationControllers.empty()) {
    if (MainSceneUiHandler* ui = MainSceneUiHandler::instance()) ui->LoadHome();
    if (GeneralFX* feedback = GeneralFX::instance()) feedback->ShowDialog(GameBoxController::kNoRoomsMessage);
    co_return;
  }
  // Column widths are computed from the sizes of these areas, so the layout has to be settled
  // before the first tab is selected.
  tp::engine::LayoutRebuilder::rebuild(*ContentRect);
  // The first variation in catalogue order that has rooms is the one opened.
  OnSelectVariations(*VariationControllers.front());
}

void RoomsController::OnSelectVariations(VariationBoxController& controller) {
  for (auto& box : VariationControllers) {
    // Compares addresses, so exactly the tab passed in is highlighted, even if two variations
    // share an id or a name.
    if (box) box->SetSelected(box.get() == &controller);
  }
  SetHeading(controller.Variation.roomParameters);
  SetRooms(controller.Variation.rooms, controller.Variation.roomParameters, controller.Variation.id);
}

void RoomsController::SetHeading(const std::vector<GetGameDetails_RoomParameter>& parameters) {
  LobbyWidgets::DiscardChildren(*Heading_Parent);
  auto addHeading = [this](const GetGameDetails_RoomParameter& parameter) {
    auto& cell = world().instantiate(HeadingTextController::Build, Heading_Parent.get());
    cell.setName("Heading_" + parameter.hiddenName);
    cell.getComponent<HeadingTextController>()->SetData(columnWidth(*Heading_Parent, parameter), parameter.displayName);
  };
  for (const auto& parameter : parameters) {
    if (parameter.isVisible && !parameter.isPlayInfo) addHeading(parameter);
  }
  // The play heading goes last, matching the place of the button in each row.
  if (const auto play = playColumn(parameters)) addHeading(parameters[*play]);
}

void RoomsController::SetRooms(const std::vector<GetGameDetails_Room>& rooms,
                               const std::vector<GetGameDetails_RoomParameter>& parameters, int variationId) {
  spdlog::info("Variation Id: {} : Rooms Count: {}", variationId, rooms.size());
  std::vector<RoomDataRowController*> rows;
  for (std::size_t i = 0; i < Row_Parent->childCount(); ++i) {
    GameObject& child = Row_Parent->child(i);
    // Rows discarded by an earlier call may still be among the children. Reusing one would put a
    // room into a row that is about to vanish.
    if (child.destroyPending()) continue;
    if (auto* row = child.getComponent<RoomDataRowController>()) rows.push_back(row);
  }
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    // Existing rows are used up first, and one is made only when they run out. With 2 rows and 5
    // rooms, rows 0 and 1 are refilled and 2 to 4 are created; each push keeps rows[i] valid.
    if (i == rows.size()) {
      auto& made = world().instantiate(RoomDataRowController::Build, Row_Parent.get());
      made.setName("Room_" + std::to_string(i));
      rows.push_back(made.getComponent<RoomDataRowController>());
    }
    rows[i]->SetData(rooms[i], parameters, variationId);
  }
  // Removes the surplus from a longer list: going from 5 rooms to 2 discards rows 2 to 4. When
  // there are at least as many rooms as rows the loop does not run.
  for (std::size_t i = rooms.size(); i < rows.size(); ++i) LobbyWidgets::Discard(rows[i]->gameObject());
}

void RoomsController::OnClickTxnHistory() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  // Uses the switch that keeps the lobby's lastLoadedRoom, so the back key returns to this list.
  if (MainSceneUiHandler* ui = MainSceneUiHandler::instance()) ui->LoadGameTxnHistory();
}

void RoomsController::OnClickHowToPlay() {
  GeneralFX* fx = GeneralFX::instance();
  // GeneralFX also provides the video player, so without it there is nothing to do.
  if (fx == nullptr) return;
  fx->PlayButtonSound();
  fx->ShowVideoPlayer(howToPlayUrl);
}

}  // namespace Velmora
