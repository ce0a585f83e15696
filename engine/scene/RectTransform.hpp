#pragma once

#include "engine/scene/Rect.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/scene/Vec3.hpp"

#include <array>

namespace tp::engine {

class GameObject;
namespace detail {
struct Affine2;
}

// Where an object sits: a rectangle placed in its parent's rectangle (the screen for a root) by
// anchors, pivot, anchored position and size delta, then scaled and rotated about the pivot.
// Nothing is cached, so the public fields may be set freely.
// Thread safety: main thread only.
class RectTransform {
 public:
  explicit RectTransform(GameObject& owner) : owner_(&owner) {}

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition;           // pivot offset from the anchor reference point
  Vec2 sizeDelta{100.0f, 100.0f};  // size beyond the span of the anchors
  Vec3 localScale{1.0f, 1.0f, 1.0f};
  Vec3 localEulerAngles;  // degrees

  [[nodiscard]] GameObject& gameObject() const { return *owner_; }
  [[nodiscard]] RectTransform* parent() const;

  // Own rectangle in local space (the pivot is the origin).
  [[nodiscard]] Rect rect() const;
  [[nodiscard]] Vec2 size() const { return rect().size(); }
  void setSize(Vec2 size);  // keeps anchors; changes sizeDelta
  // Stretches to the parent's rectangle (anchors 0..1, no size delta, centred).
  void stretchToParent();

  // Pivot position in the parent's local space (screen space for a root).
  [[nodiscard]] Vec2 localPosition() const;
  void setLocalPosition(Vec2 position);
  // Pivot position on the screen.
  [[nodiscard]] Vec2 position() const;
  void setPosition(Vec2 worldPosition);
  void setLocalScale(float uniform) { localScale = {uniform, uniform, 1.0f}; }

  [[nodiscard]] Vec2 localToWorld(Vec2 local) const;
  // False when the object is turned edge-on or scaled to nothing.
  [[nodiscard]] bool worldToLocal(Vec2 world, Vec2& local) const;
  [[nodiscard]] bool containsScreenPoint(Vec2 world) const;
  // Corners on the screen: lower-left, upper-left, upper-right, lower-right.
  [[nodiscard]] std::array<Vec2, 4> worldCorners() const;
  // The screen-aligned box around the corners.
  [[nodiscard]] Rect worldRect() const;

 private:
  [[nodiscard]] Rect parentRect() const;
  [[nodiscard]] detail::Affine2 localMatrix() const;
  [[nodiscard]] detail::Affine2 worldMatrix() const;

  GameObject* owner_;
};

}  // namespace tp::engine
