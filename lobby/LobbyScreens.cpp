/*
 * Registers the portrait screens with the world. The login, main and update screens register
 * themselves, while the bridge screen is built here as a full-size canvas that carries a
 * BridgeController.
 */
#include "lobby/LobbyScreens.hpp"

#include "lobby/LoginManager.hpp"
#include "lobby/UpdateController.hpp"

#include "app/BridgeController.hpp"
#include "engine/scene/World.hpp"

namespace Velmora {

void LobbyScreens::Register(tp::engine::World& world, tp::engine::Services& services, MainSceneConfig config) {
  LoginManager::Register(world);
  MainSceneUiHandler::Register(world, std::move(config));
  UpdateController::Register(world, services);
  world.screens().registerScreen("BridgeScene", [](tp::engine::World& w) {
    tp::engine::GameObject& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    canvas.addComponent<BridgeController>();
  });
}

}  // namespace Velmora
