/*
 * Runs a seat's win effect: the listed objects are switched on and a coroutine gives the border
 * one full turn after another until the effect is stopped.
 */
#include "rummy/seats/PlayerBoxManager.hpp"

#include "app/CustomAnimations.hpp"
#include "app/SoundsManager.hpp"
#include "engine/core/Waits.hpp"

namespace Velmora::Rummy {

void PlayerBoxManager::PlayWinAnimation() {
  if (isAnimating) return;
  if (sounds) sounds->PlayGameWinSound();
  for (auto& object : WinAnimationObj) {
    if (object) object->setActive(true);
  }
  // Set before the coroutine starts, since turnBorder leaves its loop once it reads false.
  isAnimating = true;
  turning_ = StartCoroutine(turnBorder());
}

void PlayerBoxManager::StopWinAnimation() {
  if (!turning_.empty()) StopCoroutine(turning_);
  turning_ = {};
  for (auto& object : WinAnimationObj) {
    if (object) object->setActive(false);
  }
  if (Border) Border->transform().localEulerAngles = {};
  isAnimating = false;
}

tp::engine::Routine PlayerBoxManager::turnBorder() {
  while (isAnimating && Border) {
    const tp::engine::RoutineHandle turn =
        StartCoroutine(CustomAnimations::Rotate(Border, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -360.0f}, 2.0f));
    // Without this exit an empty handle would leave the loop nothing to wait for.
    if (turn.empty()) co_return;
    co_await turn;
  }
}

}  // namespace Velmora::Rummy
