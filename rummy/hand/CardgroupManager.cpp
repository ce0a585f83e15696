/*
 * Lays out a group's row and answers questions about it. The children of CardParent are the only
 * record of which cards belong to the group; layout, counting and lookup all read them directly.
 * Changes to the row take effect on screen through UpdateCardgroup, and the add button is decided
 * separately at the end of a frame from the hand's selection.
 */
#include "rummy/hand/CardgroupManager.hpp"

#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/TagHandler.hpp"

namespace Velmora::Rummy {

using tp::engine::GameObject;

void CardgroupManager::Awake() {
  if (Placeholder) {
    // Has to come first: SetCard turns taps off, and they are turned on again below.
    Placeholder->SetCard(PlaceholderImage, table.get());
    Placeholder->SetJoker(false);
    Placeholder->DisplayCard(false);
    // Tappable so that a card dropped on it starts a new group; never dragged itself (a
    // dragged placeholder would lose its tag and be read back as a card).
    Placeholder->SetRaycastTarget(true);
    Placeholder->gameObject().setTag(std::string(Tags::placeholder));
  }
}

void CardgroupManager::Start() { UpdateCardgroup(); }

// The handle is empty when the row was laid out on the spot, as there is nothing left to wait for.
tp::engine::RoutineHandle CardgroupManager::UpdateCardgroup() {
  // A hidden hand (before the deal is shown) has nothing moving: lay it out at once.
  if (!gameObject().activeInHierarchy()) {
    layoutNow();
    return {};
  }
  return StartCoroutine(layoutPass());
}

tp::engine::Routine CardgroupManager::layoutPass() {
  // Waiting a frame lets the pass include changes made to the row later in the current one.
  co_await tp::engine::nextFrame();
  layoutNow();
}

// With three cards 120 wide and an offset of 80, the group becomes 120 + 2 * 80 = 280 wide and the
// positions are 60, 140 and 220. Size is taken from the first remaining card, scale included, and
// applied to the whole row.
void CardgroupManager::layoutNow() {
  if (!CardParent) return;
  GameObject& row = *CardParent;
  std::size_t laid = 0;
  for (std::size_t i = 0; i < row.childCount(); ++i) {
    if (!row.child(i).destroyPending()) ++laid;
  }
  // Without this, `laid - 1` would wrap round to a huge number and `first` would be null.
  if (laid == 0) return;
  GameObject* first = nullptr;
  for (std::size_t i = 0; i < row.childCount() && first == nullptr; ++i) {
    if (!row.child(i).destroyPending()) first = &row.child(i);
  }
  const float w = first->transform().sizeDelta.x * first->transform().localScale.x;
  const float h = first->transform().sizeDelta.y * first->transform().localScale.y;
  transform().sizeDelta.x = w + offset * static_cast<float>(laid - 1);
  std::size_t index = 0;
  for (std::size_t i = 0; i < row.childCount(); ++i) {
    GameObject& card = row.child(i);
    if (card.destroyPending()) continue;
    if (!card.compareTag(Tags::isDragging)) {
      card.transform().anchorMin = {0.0f, 1.0f};
      card.transform().anchorMax = {0.0f, 1.0f};
      card.transform().anchoredPosition = {w / 2.0f + offset * static_cast<float>(index), -h / 2.0f};
    }
    // Also counted for a dragged card, so its slot stays open as a gap.
    ++index;
  }
}

// Any id other than kValid and kSemiValid, 0 for example, shows the invalid background.
void CardgroupManager::SetHolder(int validId, const std::string& label) {
  if (ValidHolder) ValidHolder->setActive(validId == kValid);
  if (SemiValidHolder) SemiValidHolder->setActive(validId == kSemiValid);
  if (InvalidHolder) InvalidHolder->setActive(validId != kValid && validId != kSemiValid);
  if (HolderLabel) HolderLabel->text = label;
}

void CardgroupManager::HideHolders() {
  if (HolderParent) HolderParent->setActive(false);
}

// Turns the group into a display row: no taps, no label, and every child removed, placeholder
// included. At scale 0.375 the 80-wide strips appear 30 wide.
void CardgroupManager::SetResultCardgroup() {
  for (std::size_t i = 0; i < gameObject().childCount(); ++i) {
    if (auto* graphic = gameObject().child(i).getComponent<tp::engine::Graphic>()) graphic->raycastTarget = false;
  }
  if (CardParent) {
    if (auto* graphic = CardParent->getComponent<tp::engine::Graphic>()) graphic->raycastTarget = false;
    for (std::size_t i = 0; i < CardParent->childCount(); ++i) world().destroy(CardParent->child(i));
  }
  if (HolderLabel) HolderLabel->gameObject().setActive(false);
  transform().setLocalScale(0.375f);
}

void CardgroupManager::ToggleAddBtn() { StartCoroutine(decideAddButton()); }

// By the end of the frame all of its clicks have been counted. A group without a table never shows
// the button.
tp::engine::Routine CardgroupManager::decideAddButton() {
  co_await tp::engine::endOfFrame();
  bool show = false;
  if (MultiplayeScenetable* hand = table.get()) {
    for (const auto& selected : hand->selectedCards) {
      CardManager* card = selected.get();
      if (card != nullptr && !card->destroyPending() && card->gameObject().parent() != CardParent.get()) {
        show = true;
        break;
      }
    }
  }
  if (AddBtn) AddBtn->setActive(show);
}

void CardgroupManager::OnClickAddBtn() {
  if (OnClickAddAction) OnClickAddAction();
}

void CardgroupManager::HideParents() {
  if (HolderParent) HolderParent->setActive(false);
  if (CardParent) CardParent->setActive(false);
}

void CardgroupManager::ShowParents() {
  if (HolderParent) HolderParent->setActive(true);
  if (CardParent) CardParent->setActive(true);
}

// Counts the raw children, including cards waiting to be destroyed, so callers that want real
// cards must filter.
std::size_t CardgroupManager::cardCount() const { return CardParent ? CardParent->childCount() : 0; }

// Null for an index past the end or a child that is not a card; callers have to test for it.
CardManager* CardgroupManager::cardAt(std::size_t index) const {
  if (!CardParent || index >= CardParent->childCount()) return nullptr;
  return CardParent->child(index).getComponent<CardManager>();
}

}  // namespace Velmora::Rummy
