#pragma once

#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/ui/PointerEvent.hpp"

namespace tp::engine {

class Component;
class World;

// Turns pointer presses, moves and releases into handler calls (see PointerHandler): press and
// release to the handlers under the topmost tap target, a click when the release lands on the
// handler that was pressed, a drag once the pointer has moved dragThreshold units, ending in a
// drop on the handler under the release point (looking past the dragged object itself). A press outside the focused
// input field ends its edit. The platform back end (or a test) feeds it; one pointer at a time. Thread safety: main
// thread only.
class PointerInput {
 public:
  explicit PointerInput(World& world) : world_(world) {}

  float dragThreshold = 10.0f;

  void down(Vec2 position);
  void move(Vec2 position);
  void up(Vec2 position);
  void click(Vec2 position);
  // Press at `from`, `steps` moves along the line, release at `to`.
  void drag(Vec2 from, Vec2 to, int steps = 5);
  [[nodiscard]] bool pressed() const { return pressed_; }
  [[nodiscard]] bool dragging() const { return dragging_; }

 private:
  PointerEvent eventAt(Vec2 position);

  World& world_;
  bool pressed_ = false;
  bool dragging_ = false;
  Vec2 pressPosition_;
  Vec2 lastPosition_;
  Ref<GameObject> pressedObject_;
  Ref<Component> downHandler_;
  Ref<Component> clickHandler_;
  Ref<Component> dragHandler_;
};

}  // namespace tp::engine
