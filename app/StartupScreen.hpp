#pragma once

#include "app/StartupConfig.hpp"

namespace tp::engine {
class Services;
class World;
}  // namespace tp::engine

namespace Velmora {

// The first screen: a "Canvas" with the version label, and the persistent "GeneralManager"
// object holding the application controller, the feedback service, the back-end client, the
// anti-tamper watcher and the networking driver (client mode), which then lead on to "UpdateScene", "LoginScene" or
// "MainScene". Thread safety: main thread only.
class StartupScreen {
 public:
  static constexpr const char* kName = "StartScene";

  StartupScreen() = delete;

  // Registers the screen under kName. `services` must outlive the world, and the caller
  // wires them to the frame loop (tp::engine::ServicesFrameHook).
  static void Register(tp::engine::World& world, tp::engine::Services& services, StartupConfig config);
};

}  // namespace Velmora
