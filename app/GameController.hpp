#pragma once

#include "engine/scene/Behaviour.hpp"

namespace Velmora {

// The table screen's controller: builds the game root held in LocalVariable::gameSceneObj,
// if one is set, under its own object.
// Thread safety: main thread only.
class GameController final : public tp::engine::Behaviour {
 protected:
  void Start() override;
};

}  // namespace Velmora
