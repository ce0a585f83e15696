/*
 * Builds the table under this object at Start, or nothing without a template.
 */
#include "app/GameController.hpp"

#include "session/LocalVariable.hpp"
#include "engine/scene/World.hpp"

namespace Velmora {

void GameController::Start() {
  if (LocalVariable::gameSceneObj) world().instantiate(LocalVariable::gameSceneObj, &gameObject());
}

}  // namespace Velmora
