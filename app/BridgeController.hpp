#pragma once

#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"

namespace Velmora {

// The transition screen between the lobby and a table: turns the screen to landscape, then
// opens "GameScene" a second later.
// Thread safety: main thread only.
class BridgeController final : public tp::engine::Behaviour {
 protected:
  void Start() override;

 private:
  tp::engine::Routine OpenTable();
};

}  // namespace Velmora
