/*
 * Both methods change the state before raising the event, so listeners that call back are dropped.
 */
#include "engine/core/Application.hpp"

namespace tp::engine {

void Application::quit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  onQuit.invoke();
}

void Application::notifyPause(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  onPause.invoke(paused);
}

}  // namespace tp::engine
