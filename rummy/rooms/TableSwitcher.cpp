#include "rummy/rooms/TableSwitcher.hpp"

#include "app/SoundsManager.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/rooms/MultipleRoomsHandler.hpp"
#include "rummy/table/RoomManager.hpp"

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;

namespace {

// The table wants the player: a turn, a show after someone's declaration, or a dialog waiting
// for an answer (one under a table behind is not seen until that table comes to the front).
bool wantsPlayer(const RoomManager& room) {
  return (room.table && (room.table->CanPlay || room.table->CanDeclare)) || room.openDialog() != nullptr;
}

}  // namespace

void TableSwitcher::Start() {
  if (!tables) return;
  changedSubscription_ = tables->onRoomsChanged.add([self = Ref<TableSwitcher>(this)] {
    if (self) self->rebuild();
  });
  rebuild();
}

void TableSwitcher::OnDestroy() {
  if (tables) tables->onRoomsChanged.remove(changedSubscription_);
}

void TableSwitcher::rebuild() {
  for (Tab& tab : tabs_) {
    if (tab.button) world().destroy(*tab.button);
  }
  tabs_.clear();
  if (!tables || !Tabs) return;
  std::vector<Ref<RoomManager>> open;
  for (const Ref<RoomManager>& room : tables->rooms) {
    if (room) open.push_back(room);
  }
  Tabs->setActive(open.size() >= 2);
  const float width = static_cast<float>(open.size()) * (kTabWidth + kTabGap) - kTabGap;
  for (std::size_t i = 0; i < open.size(); ++i) {
    const Ref<RoomManager>& room = open[i];
    GameObject& object = Tabs->addChild("Table" + std::to_string(i + 1));
    object.transform().anchoredPosition = {
        -width / 2.0f + kTabWidth / 2.0f + static_cast<float>(i) * (kTabWidth + kTabGap), 0.0f};
    object.transform().sizeDelta = {kTabWidth, kTabHeight};
    const bool front = room.get() == tables->activeRoom.get();
    object.addComponent<tp::engine::Image>(front ? kFrontSprite : kBehindSprite).raycastTarget = true;
    object.addComponent<tp::engine::Button>().onClick.add([self = Ref<TableSwitcher>(this), room] {
      if (self) self->OnClickTab(room);
    });
    GameObject& text = object.addChild("Text");
    text.transform().stretchToParent();
    auto& label = text.addComponent<tp::engine::Text>("Table " + std::to_string(i + 1));
    label.raycastTarget = false;
    label.alignment = tp::engine::Text::Align::Center;
    GameObject& mark = object.addChild("Badge");
    // Inside the tab's right end, clear of its label.
    mark.transform().anchorMin = {1.0f, 0.5f};
    mark.transform().anchorMax = {1.0f, 0.5f};
    mark.transform().anchoredPosition = {-14.0f, 0.0f};
    mark.transform().sizeDelta = {16.0f, 16.0f};
    mark.addComponent<tp::engine::Image>(kBadgeSprite).raycastTarget = false;
    mark.setActive(wantsPlayer(*room));
    tabs_.push_back({&object, &label, &mark, room});
  }
  // Above the tables, which the holder has just ordered.
  gameObject().setAsLastSibling();
}

void TableSwitcher::Update() {
  for (const Tab& tab : tabs_) {
    if (tab.badge && tab.room) tab.badge->setActive(wantsPlayer(*tab.room));
  }
}

void TableSwitcher::OnClickTab(const Ref<RoomManager>& room) {
  if (!room || !tables || room.get() == tables->activeRoom.get()) return;
  tables->SwitchRoom(*room);
  // Heard from the table now in front.
  if (room->soundsManager) room->soundsManager->PlayButtonSound();
}

}  // namespace Velmora::Rummy
