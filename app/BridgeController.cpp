/*
 * Runs the change of screen as one coroutine started from Start.
 */
#include "app/BridgeController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"

namespace Velmora {

void BridgeController::Start() { StartCoroutine(OpenTable()); }

tp::engine::Routine BridgeController::OpenTable() {
  // Without a GeneralFX instance the turn is skipped, but the table still opens.
  if (GeneralFX* fx = GeneralFX::instance()) fx->SetOrientation(Orientation::Landscape);
  co_await tp::engine::endOfFrame();
  co_await tp::engine::seconds(1.0);
  world().screens().load("GameScene");
}

}  // namespace Velmora
