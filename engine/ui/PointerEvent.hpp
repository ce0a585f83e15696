#pragma once

#include "engine/scene/Vec2.hpp"

namespace tp::engine {

class GameObject;

// One pointer event as handlers receive it. Positions are screen points.
struct PointerEvent {
  Vec2 position;
  Vec2 delta;                     // movement since the previous event of this press
  Vec2 pressPosition;             // where the press started
  GameObject* hovered = nullptr;  // topmost tap target under the pointer now
  GameObject* pressed = nullptr;  // topmost tap target when the press started
  GameObject* dragged = nullptr;  // object whose handler receives the drag
  int pointerId = 0;
};

}  // namespace tp::engine
