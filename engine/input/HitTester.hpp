#pragma once

#include "engine/scene/Vec2.hpp"

#include <vector>

namespace tp::engine {

class GameObject;
class World;

// "What is under this point": every active object whose enabled graphic takes taps and whose
// rectangle holds the point, topmost first. Later roots are above earlier ones, children above
// their parent, later siblings above earlier ones; a RectMask hides its subtree outside its
// rectangle, a CanvasGroup with blocksRaycasts off hides it everywhere.
class HitTester {
 public:
  [[nodiscard]] static std::vector<GameObject*> raycastAll(const World& world, Vec2 screenPoint);
  [[nodiscard]] static GameObject* topmost(const World& world, Vec2 screenPoint);
};

}  // namespace tp::engine
