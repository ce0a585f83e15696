#pragma once

#include "lobby/MainSceneUiHandler.hpp"

namespace tp::engine {
class Services;
class World;
}  // namespace tp::engine

namespace Velmora {

// Registers the portrait screens the start-up flow leads to: "LoginScene", "MainScene",
// "UpdateScene", and the "BridgeScene" between the lobby and a table. `services` must outlive
// the world. "GameScene" is the table's.
// Thread safety: main thread only.
class LobbyScreens {
 public:
  LobbyScreens() = delete;
  static void Register(tp::engine::World& world, tp::engine::Services& services, MainSceneConfig config = {});
};

}  // namespace Velmora
