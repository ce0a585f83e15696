/*
 * Controls a card widget by switching its child objects on and off. The selection is not stored
 * separately: it is read back from SelectedObj, so whatever hides that object also deselects the
 * card. SetCard puts the card in a plain state, so joker, tap and drag settings belong after it.
 * The flip runs from PrepareAnimation through AnimateCard_1 to AnimateCard_2.
 */
#include "rummy/hand/CardManager.hpp"

#include "app/CustomAnimations.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/PointerTrigger.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"

namespace Velmora::Rummy {

using tp::engine::GameObject;
using tp::engine::Ref;
using tp::engine::setActiveIfAlive;

// The face is stored before SetJoker runs, because SetJoker compares it with "JJ".
void CardManager::SetCard(const std::string& faceImage, MultiplayeScenetable* table) {
  face_ = faceImage;
  for (auto& image : Cards) {
    if (image) image->sprite = faceImage;
  }
  table_ = table;
  SetJoker(false);
  SetRaycastTarget(false);
  SetDrag(false);
}

// A joker "7H" gets both highlight and marks; "JJ" gets the highlight only.
void CardManager::SetJoker(bool isJoker) {
  isJoker_ = isJoker;
  for (auto& layer : JokerLayer) setActiveIfAlive(layer, isJoker);
  for (auto& mark : Jokers) setActiveIfAlive(mark, isJoker && face_ != "JJ");
}

void CardManager::DisplayForJoker(bool shown) { setActiveIfAlive(JokerObj, shown); }

void CardManager::SetRaycastTarget(bool takesTaps) {
  for (auto& image : Cards) {
    if (image) image->raycastTarget = takesTaps;
  }
  for (auto& area : PositionAreas) {
    if (area) area->raycastTarget = takesTaps;
  }
}

void CardManager::SetScale(float scale) { transform().setLocalScale(scale); }

// Everything is switched off before one look is switched on, so the two never show together.
// LoadingObj is left alone, so a spinner keeps running.
void CardManager::DisplayCard(bool isSelected) {
  setActiveIfAlive(JokerObj, false);
  setActiveIfAlive(SelectedObj, false);
  setActiveIfAlive(NotSelectedObj, false);
  setActiveIfAlive(AnimationCardParent, false);
  setActiveIfAlive(isSelected ? SelectedObj : NotSelectedObj, true);
}

void CardManager::HideAllObjects() {
  setActiveIfAlive(JokerObj, false);
  setActiveIfAlive(SelectedObj, false);
  setActiveIfAlive(NotSelectedObj, false);
  setActiveIfAlive(AnimationCardParent, false);
  setActiveIfAlive(LoadingObj, false);
}

// Uses the object's own flag, so a selected card under a hidden parent still counts as selected.
bool CardManager::isSelected() const { return SelectedObj && SelectedObj->activeSelf(); }

void CardManager::OnClickCard() {
  if (OnClickCardAction) OnClickCardAction();
}

void CardManager::SetDrag(bool draggable) { setActiveIfAlive(DragObject, draggable); }

void CardManager::PrepareAnimation() {
  HideAllObjects();
  setActiveIfAlive(AnimationCardParent, true);
  setActiveIfAlive(AnimationBackFace, true);
  setActiveIfAlive(AnimationCard, false);
}

// Turns the frame from 0 to 90 degrees, where it is edge-on and the faces can be swapped unseen;
// the second half goes on from 90 to 180.
tp::engine::Routine CardManager::AnimateCard_1() {
  Ref<GameObject> frame = AnimationCardParent;
  if (!frame) co_return;
  {
    const tp::engine::RoutineHandle awaited =
        StartCoroutine(CustomAnimations::Rotate(frame, {0.0f, 0.0f, 0.0f}, {0.0f, 90.0f, 0.0f}, 8.0f));
    co_await awaited;
  }
  StartCoroutine(AnimateCard_2());
}

tp::engine::Routine CardManager::AnimateCard_2() {
  setActiveIfAlive(AnimationBackFace, false);
  setActiveIfAlive(AnimationCard, true);
  Ref<GameObject> frame = AnimationCardParent;
  if (!frame) co_return;
  {
    const tp::engine::RoutineHandle awaited =
        StartCoroutine(CustomAnimations::Rotate(frame, {0.0f, 90.0f, 0.0f}, {0.0f, 180.0f, 0.0f}, 8.0f));
    co_await awaited;
  }
}

void CardManager::ShowLoading() {
  // Must come before spinLoading starts, whose loop ends at once if the object is inactive.
  setActiveIfAlive(LoadingObj, true);
  for (auto& image : Cards) {
    if (image) image->raycastTarget = false;
  }
  SetDrag(false);
  StartCoroutine(spinLoading());
}

// Makes the card tappable and draggable whatever it was before ShowLoading.
void CardManager::HideLoading() {
  setActiveIfAlive(LoadingObj, false);
  for (auto& image : Cards) {
    if (image) image->raycastTarget = true;
  }
  SetDrag(true);
}

// Spins one full turn at a time, so after hiding, the loop ends when the current turn does.
tp::engine::Routine CardManager::spinLoading() {
  while (LoadingObj && LoadingObj->activeInHierarchy()) {
    const tp::engine::RoutineHandle turn =
        StartCoroutine(CustomAnimations::Rotate(LoadingObj, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -360.0f}, 1.0f));
    // With no turn to wait for, the loop could go round without ever yielding.
    if (turn.empty()) co_return;
    co_await turn;
  }
}

}  // namespace Velmora::Rummy
