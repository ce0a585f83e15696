#pragma once

#include "engine/scene/Behaviour.hpp"

namespace tp::engine {

// Space left free inside a layout's rectangle.
struct Padding {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

// Lines up the active children one after another with `spacing` between them, from the top
// (vertical) or the left (horizontal), starting inside the padding. Children keep their sizes
// unless controlCrossSize stretches them across; fitContent grows this rectangle along the
// line to hold them all. Rebuilt every LateUpdate, and at once by LayoutRebuilder.
class LayoutGroup : public Behaviour {
 public:
  enum class Axis { Horizontal, Vertical };
  enum class Align { Start, Center, End };  // across the line

  float spacing = 0.0f;
  Padding padding;
  Align crossAlign = Align::Start;
  bool controlCrossSize = false;
  bool fitContent = false;

  [[nodiscard]] Axis axis() const { return axis_; }
  // Places the direct children (not theirs: see LayoutRebuilder).
  void rebuild();

 protected:
  explicit LayoutGroup(Axis axis) : axis_(axis) {}
  void LateUpdate() override;

 private:
  Axis axis_;
};

}  // namespace tp::engine
