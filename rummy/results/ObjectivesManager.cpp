/*
 * Slides the objectives strip in and out and sets its three ticks. The arrow's sprite doubles as
 * the strip's state, and `isAnimating` turns away a new slide while one runs. A show can also be
 * delayed, and hiding cancels one that is still waiting.
 */
#include "rummy/results/ObjectivesManager.hpp"

#include "app/CustomAnimations.hpp"
#include "app/SoundsManager.hpp"
#include "engine/core/Waits.hpp"

#include <utility>

namespace Velmora::Rummy {

void ObjectivesManager::Start() {
  if (objectivesBox.box) objectivesBox.box->transform().anchoredPosition = objectivesBox.hidePos;
  if (toggleArrow) toggleArrow->sprite = showArrow;
  for (auto& tick : objectiveTicks) {
    if (tick) tick->sprite = incompleteTick;
  }
}

void ObjectivesManager::SetObjectives(Objective objective, bool isCompleted) {
  auto& tick = objectiveTicks[static_cast<std::size_t>(objective)];
  if (tick) tick->sprite = isCompleted ? completeTick : incompleteTick;
}

void ObjectivesManager::ToggleObjectives() {
  if (sounds) sounds->PlayButtonSound();
  // The sprite name decides the direction, so `showArrow` and `hideArrow` must differ. Without an
  // arrow the toggle can only hide.
  if (toggleArrow && toggleArrow->sprite == showArrow) {
    ShowObjectives();
  } else {
    HideObjectives();
  }
}

void ObjectivesManager::ShowObjectives() {
  if (!strip || !strip->activeInHierarchy() || objectivesBox.isAnimating) return;
  StartCoroutine(slide(true));
}

void ObjectivesManager::HideObjectives() {
  StopCoroutine(delayed_);
  if (strip && !strip->activeInHierarchy()) {
    // Put away with the table between games: the next deal starts with the strip out.
    StopAllCoroutines();
    // Stopping a slide midway means `slide` never reaches its own reset, and a flag left set would
    // block every later show and hide.
    objectivesBox.isAnimating = false;
    if (objectivesBox.box) objectivesBox.box->transform().anchoredPosition = objectivesBox.hidePos;
    if (toggleArrow) toggleArrow->sprite = showArrow;
    return;
  }
  if (!strip || objectivesBox.isAnimating) return;
  StartCoroutine(slide(false));
}

void ObjectivesManager::ShowObjectivesDelayed() {
  // A repeated call restarts the wait: calls at 0 and 0.3 seconds give one show at 0.8.
  StopCoroutine(delayed_);
  delayed_ = StartCoroutine(_ShowObjectivesDelayed());
}

tp::engine::Routine ObjectivesManager::_ShowObjectivesDelayed() {
  co_await tp::engine::seconds(0.5);
  ShowObjectives();
}

tp::engine::Routine ObjectivesManager::slide(bool in) {
  if (!objectivesBox.box) co_return;
  objectivesBox.isAnimating = true;
  // Starts from wherever the box is now, so it doesn't jump to an end position first.
  auto move = CustomAnimations::Move(objectivesBox.box, objectivesBox.box->transform().anchoredPosition,
                                     in ? objectivesBox.showPos : objectivesBox.hidePos, objectivesBox.speed);
  co_await move;
  objectivesBox.isAnimating = false;
  if (toggleArrow) toggleArrow->sprite = in ? hideArrow : showArrow;
}

}  // namespace Velmora::Rummy
