/*
 * Turns the pointer events of a hand card into a move between rows, a discard or a finish. The
 * start records the card's row and lifts the card out, drag steps move and tag it, and the stop
 * lets placeCard walk the hits under the card to pick its place. If nothing takes the card,
 * returnToFirstParent puts it back. Two flags carry the state: active_ marks this card's own drag,
 * while the static isDragging is shared by all cards. Awake has to find the card first, because
 * the event hookup depends on it.
 */
#include "rummy/hand/OnDragObjectHandler.hpp"

#include "engine/input/HitTester.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/PointerTrigger.hpp"
#include "rummy/hand/CardManager.hpp"
#include "rummy/hand/CardgroupManager.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/hand/TagHandler.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <exception>

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::PointerEvent;

namespace {

// The name of a position area read as an integer; nothing for any other name.
std::optional<int> areaNumber(const std::string& name) {
  int value = 0;
  const char* end = name.data() + name.size();
  // The whole name has to be consumed: "1" gives 1 and "-1" gives -1, while "1a", an empty name, a
  // leading plus or a number too large for int gives nothing.
  auto [at, error] = std::from_chars(name.data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// The group row a hand card sits in, when `card` is a card of a group of the hand.
GameObject* handRowOf(const CardManager& card) {
  // The nesting is group, row, card: the grandparent must carry the CardgroupManager and hold this
  // very row as its CardParent. A card lifted onto the canvas therefore gives null.
  GameObject* row = card.gameObject().parent();
  if (row == nullptr || row->parent() == nullptr) return nullptr;
  auto* group = row->parent()->getComponent<CardgroupManager>();
  return group != nullptr && group->table && group->CardParent.get() == row ? row : nullptr;
}

}  // namespace

void OnDragObjectHandler::Awake() {
  GameObject* card = gameObject().parent();
  parentObj = card != nullptr ? card->getComponent<CardManager>() : nullptr;
  canvas_ = world().find("Canvas");
  if (!parentObj || !canvas_) {
    spdlog::error("DRAG : {} has no {}", gameObject().path(), !parentObj ? "card widget" : "Canvas");
    return;
  }
  const auto& rect = parentObj->transform();
  // A quarter of the scaled height: a card 200 high at scale 1.5 gives 75. It is worked out once,
  // so a later change of size or scale is not followed.
  offset = rect.sizeDelta.y * rect.localScale.y * 0.25f;
}

void OnDragObjectHandler::OnEnable() {
  if (!parentObj || !parentObj->Pointer) return;
  tp::engine::PointerTrigger& pointer = *parentObj->Pointer;
  // The handlers capture this, so OnDisable has to remove them by the ids kept here, or the card's
  // trigger could call a handler that is gone.
  beginId_ = pointer.onBeginDragEvent.add([this](PointerEvent& e) { onObjectDragStart(e); });
  dragId_ = pointer.onDragEvent.add([this](PointerEvent& e) { onObjectDrag(e); });
  endId_ = pointer.onEndDragEvent.add([this](PointerEvent& e) { onObjectDragStop(e); });
}

void OnDragObjectHandler::OnDisable() {
  if (active_) {  // the card went (or was hidden) under the finger: the drag is over
    // With active_ cleared a late drag or stop event returns at once, and clearing the shared flag
    // lets another card start.
    active_ = false;
    isDragging = false;
  }
  if (!parentObj || !parentObj->Pointer) return;
  tp::engine::PointerTrigger& pointer = *parentObj->Pointer;
  pointer.onBeginDragEvent.remove(beginId_);
  pointer.onDragEvent.remove(dragId_);
  pointer.onEndDragEvent.remove(endId_);
}

MultiplayeScenetable* OnDragObjectHandler::table() const { return parentObj ? parentObj->table() : nullptr; }

tp::engine::Vec2 OnDragObjectHandler::GetPosition(const PointerEvent& event) const {
  return {event.position.x, event.position.y + offset};
}

void OnDragObjectHandler::onObjectDragStart(PointerEvent& event) {
  CardManager* card = parentObj.get();
  MultiplayeScenetable* hand = table();
  // The shared isDragging turns away other cards while one is moving; active_ also covers this
  // card between its start and the first drag step, which is what sets isDragging.
  if (card == nullptr || hand == nullptr || !canvas_ || isDragging || active_) return;
  GameObject* row = handRowOf(*card);
  if (row == nullptr) return;  // only cards of the hand move
  spdlog::debug("DRAG : Selected object is :{}", card->gameObject().name());
  // Recorded before the card moves to the canvas, as its row and index cannot be read from it
  // afterwards.
  FirstParent = row;
  LatestParent = row;
  latestIndex = card->gameObject().siblingIndex();
  spdlog::debug("DRAG : Selected object  parent is :{}", row->path());
  card->gameObject().setParent(canvas_.get());
  card->gameObject().setAsLastSibling();
  card->transform().setPosition(GetPosition(event));
  spdlog::debug("DRAG : Dragging object is :{}", card->gameObject().name());
  // Drops a stop request left from earlier, which would end this drag at its first step.
  isForceStop = false;
  active_ = true;
  hand->StartCoroutine(hand->createNewCardgroup({}, false, false, -1));
}

void OnDragObjectHandler::onObjectDrag(PointerEvent& event) {
  if (!active_) return;
  CardManager* card = parentObj.get();
  MultiplayeScenetable* hand = table();
  if (card == nullptr || hand == nullptr) return;
  if (isForceStop) {
    // onObjectDragStop adds offset again through GetPosition, so it is taken off here: a card at y
    // 340 with offset 40 sends 300 and lands on 340. The card is dropped where it is shown, not at
    // the newest finger position.
    PointerEvent atCard = event;
    atCard.position = {card->transform().position().x, card->transform().position().y - offset};
    onObjectDragStop(atCard);
    return;
  }
  // Ends the drag without looking for a target: the card goes back to its row and the hand is
  // rebuilt as after an ordinary drop.
  if (hand->isInactiveShown()) {
    active_ = false;
    isDragging = false;
    card->gameObject().setTag({});
    returnToFirstParent();
    hand->OnCardDeselect(*card);
    hand->updateCardGroup();
    return;
  }
  isDragging = true;
  card->transform().setPosition(GetPosition(event));
  card->gameObject().setTag(std::string(Tags::isDragging));
}

void OnDragObjectHandler::onObjectDragStop(PointerEvent& event) {
  if (!active_) return;
  // Both flags fall before anything can return or throw, so a failed drop does not block the next
  // drag.
  active_ = false;
  isDragging = false;
  CardManager* card = parentObj.get();
  MultiplayeScenetable* hand = table();
  if (card == nullptr || hand == nullptr) return;
  card->transform().setPosition(GetPosition(event));
  card->gameObject().setTag({});
  try {
    if (!placeCard()) return;  // handed to a discard or a finish, which rebuild the hand
    hand->OnCardDeselect(*card);
    hand->updateCardGroup();
  } catch (const std::exception& e) {
    spdlog::error(" DRAG :{}", e.what());
  }
}

// Returns true while the card is still the hand's to regroup, which includes its return to the
// first row, and false once a discard or finish call has taken over. The card and the table must
// exist, as both are dereferenced at once.
bool OnDragObjectHandler::placeCard() {
  CardManager& card = *parentObj;
  MultiplayeScenetable& hand = *table();
  GameObject& dragged = card.gameObject();
  const tp::engine::Vec2 at = dragged.transform().position();
  bool found = false;
  Lastparent.reset();
  for (GameObject* element : tp::engine::HitTester::raycastAll(world(), at)) {
    // The dragged card lies at the tested point itself, and its own position areas could otherwise
    // match as the target.
    if (element == &dragged || element->isChildOf(dragged)) continue;
    if (element->compareTag(Tags::posIdentifier)) {
      GameObject* target = element->parent();
      auto* targetCard = target != nullptr ? target->getComponent<CardManager>() : nullptr;
      GameObject* row = targetCard != nullptr ? handRowOf(*targetCard) : nullptr;
      const std::optional<int> p = areaNumber(element->name());
      if (row == nullptr || !p) continue;
      spdlog::debug(" DRAG :Last object POS is {}", element->path());
      const int targetIndex = static_cast<int>(target->siblingIndex());
      // A negative area number means the target's own index, others are added to it: target 3 with
      // area 1 gives 4, with area -1 gives 3.
      const int index = std::max(0, *p < 0 ? targetIndex : targetIndex + *p);
      spdlog::debug("Drag : Pos Value: {}", *p);
      spdlog::debug("Drag : Index Value: {}", index);
      spdlog::debug(" DRAG :Parent Name in POS is {}", row->path());
      dragged.setParent(row, false);
      // Clamped after setParent, so the count includes the dragged card: a row of 4 becomes 5
      // children and the highest index is 4.
      dragged.setSiblingIndex(std::min<std::size_t>(static_cast<std::size_t>(index), row->childCount() - 1));
      Lastparent = row;
      found = true;
      break;
    }
    if (element->compareTag(Tags::validDrop)) {
      // The row takes the card at its end for now, but the search goes on, so a position area
      // later in the hits can still set the exact place.
      dragged.setParent(element, false);
      dragged.setAsLastSibling();
      Lastparent = element;
      found = true;
      continue;
    }
    // Without CanDiscard the open pile and the finish slot are passed over, and the search
    // continues with the next hit.
    if (element->compareTag(Tags::validDropOnTable) && hand.CanDiscard) {
      hand.OnDiscardCard(card, true);
      return false;
    }
    if (element->compareTag(Tags::validFinish) && hand.CanDiscard) {
      hand.OnClickFinish(true, card, true, FirstParent.get());
      return false;
    }
    // The background ends the search; a row found before it keeps the card.
    if (element->compareTag(Tags::background)) break;
    spdlog::debug("DRAG :Hit {}", element->name());
  }
  if (!found) {
    GameObject* under = tp::engine::HitTester::topmost(world(), at);
    spdlog::debug(" DRAG :Last object not found {}", under != nullptr ? under->name() : std::string("-"));
    returnToFirstParent();
  }
  return true;
}

void OnDragObjectHandler::returnToFirstParent() {
  if (!parentObj) return;
  GameObject& dragged = parentObj->gameObject();
  GameObject* row = FirstParent.get();
  // A row waiting for destruction can still be reached through the Ref, but a card attached to it
  // would go with it.
  if (row == nullptr || row->destroyPending()) {
    // The row went while the card was lifted: the last group of the hand takes it.
    MultiplayeScenetable* hand = table();
    auto groups = hand != nullptr ? hand->cardGroups() : std::vector<CardgroupManager*>{};
    row = groups.empty() ? nullptr : groups.back()->CardParent.get();
  }
  if (row == nullptr) {
    // The whole hand went while the card was lifted (a new deal, a table update): so does it.
    world().destroy(dragged);
    return;
  }
  dragged.setParent(row, false);
  dragged.setAsLastSibling();
}

}  // namespace Velmora::Rummy
