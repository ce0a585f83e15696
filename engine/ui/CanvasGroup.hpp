#pragma once

#include "engine/scene/Behaviour.hpp"

namespace tp::engine {

// Settings for a whole subtree: alpha multiplies the opacity of its graphics (fades), and with
// blocksRaycasts off nothing in it takes taps (a card being dragged, a panel fading out).
class CanvasGroup : public Behaviour {
 public:
  float alpha = 1.0f;
  bool blocksRaycasts = true;
};

}  // namespace tp::engine
