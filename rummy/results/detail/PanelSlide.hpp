#pragma once
// The slide of one panel of the table between its rest position off screen (`hidePos`) and
// its shown position (`showPos`) at `speed` (a full slide takes 1/speed seconds). One slide at
// a time: a request while one runs is ignored. The routines run on the owner that starts
// them, so a panel destroyed mid-slide ends its slide with it.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"

#include <functional>

namespace Velmora::Rummy {

struct PanelSlide {
  tp::engine::Ref<tp::engine::GameObject> box;
  tp::engine::Vec2 hidePos;
  tp::engine::Vec2 showPos;
  float speed = 2.0f;
  bool isAnimating = false;

  [[nodiscard]] bool isShown() const { return box && box->activeSelf(); }
  // Shows the box, runs `shown` (e.g. shows the closing area), slides in.
  [[nodiscard]] tp::engine::Routine slideIn(std::function<void()> shown = {});
  // Runs `hiding` (e.g. hides the closing area), slides out, hides the box.
  [[nodiscard]] tp::engine::Routine slideOut(std::function<void()> hiding = {});
  // Puts the box at rest at once (no slide), hidden.
  void rest();
};

}  // namespace Velmora::Rummy
