/*
 * Walks the scene depth-first in drawing order, gathering objects whose rectangle holds the point,
 * then reverses the list so the topmost comes first. An inactive object, a group or a mask can
 * prune a whole subtree, whereas an object that merely misses the point still has its children
 * tested.
 */
#include "engine/input/HitTester.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectMask.hpp"

#include <algorithm>

namespace tp::engine {
namespace {

bool takesTapAt(const GameObject& object, Vec2 point) {
  for (std::size_t i = 0; i < object.componentCount(); ++i) {
    const auto* graphic = dynamic_cast<const Graphic*>(&object.component(i));
    // The first graphic that takes taps settles the answer: the test uses the object's rectangle,
    // so further graphics could not change it.
    if (graphic != nullptr && graphic->takesTaps()) return object.transform().containsScreenPoint(point);
  }
  return false;
}

// A mask with the point outside it, or a group that lets taps through, hides the subtree.
bool skipsSubtree(const GameObject& object, Vec2 point) {
  const auto* group = object.getComponent<CanvasGroup>();
  if (group != nullptr && group->isActiveAndEnabled() && !group->blocksRaycasts) return true;
  const auto* mask = object.getComponent<RectMask>();
  return mask != nullptr && mask->isActiveAndEnabled() && !object.transform().containsScreenPoint(point);
}

// Collects in drawing order (bottom first).
void collect(const GameObject& object, Vec2 point, std::vector<GameObject*>& out) {
  if (!object.activeInHierarchy() || skipsSubtree(object, point)) return;
  if (takesTapAt(object, point)) out.push_back(const_cast<GameObject*>(&object));
  for (std::size_t i = 0; i < object.childCount(); ++i) collect(object.child(i), point, out);
}

}  // namespace

std::vector<GameObject*> HitTester::raycastAll(const World& world, Vec2 screenPoint) {
  std::vector<GameObject*> hits;
  for (std::size_t i = 0; i < world.rootCount(); ++i) collect(world.root(i), screenPoint, hits);
  // A parent A with children B and C is collected as A, B, C and returned as C, B, A.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

GameObject* HitTester::topmost(const World& world, Vec2 screenPoint) {
  const auto hits = raycastAll(world, screenPoint);
  return hits.empty() ? nullptr : hits.front();
}

}  // namespace tp::engine
