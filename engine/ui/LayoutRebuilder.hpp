#pragma once

namespace tp::engine {

class GameObject;

// Lays out a subtree now instead of at the next LateUpdate: inner layouts first, so a layout
// that fits its content has its final size before its parent layout places it.
class LayoutRebuilder {
 public:
  static void rebuild(GameObject& root);
};

}  // namespace tp::engine
