/*
 * Computes where a rectangle lies on the screen from its anchors, pivot, offsets, scale and
 * rotation. Sizes come down the parent chain through rect, while matrices are combined up the
 * chain in worldMatrix, on which the conversions between local and screen space rest. Every result
 * is worked out afresh, so a change to a parent shows at once, but each query walks the ancestors
 * again, and deep trees make it dearer.
 */
#include "engine/scene/RectTransform.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/scene/detail/Affine2.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tp::engine {
namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }
float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }
// cos(90 degrees) in float is a hair above 0; an edge-on object must flatten exactly.
float foreshorten(float degrees) {
  const float c = std::cos(radians(degrees));
  return std::fabs(c) < 1e-6f ? 0.0f : c;
}

}  // namespace

RectTransform* RectTransform::parent() const {
  GameObject* up = owner_->parent();
  return up != nullptr ? &up->transform() : nullptr;
}

// A parent's rectangle has its origin at the parent's pivot, whereas the screen's starts at 0, 0.
Rect RectTransform::parentRect() const {
  if (const RectTransform* up = parent()) return up->rect();
  const Vec2 screen = owner_->world().screenSize();
  return Rect{0.0f, 0.0f, screen.x, screen.y};
}

// For a parent 800 wide, anchors 0.25 to 0.75 and a size delta of 20, the width is 400 + 20 = 420;
// with pivot 0.5, x is -210.
Rect RectTransform::rect() const {
  const Rect outer = parentRect();
  const float width = outer.width * (anchorMax.x - anchorMin.x) + sizeDelta.x;
  const float height = outer.height * (anchorMax.y - anchorMin.y) + sizeDelta.y;
  return Rect{-pivot.x * width, -pivot.y * height, width, height};
}

// Solves the formula in rect for sizeDelta: a width of 300 where the anchors span 400 gives -100.
void RectTransform::setSize(Vec2 size) {
  const Rect outer = parentRect();
  sizeDelta = {size.x - outer.width * (anchorMax.x - anchorMin.x), size.y - outer.height * (anchorMax.y - anchorMin.y)};
}

void RectTransform::stretchToParent() {
  anchorMin = {0.0f, 0.0f};
  anchorMax = {1.0f, 1.0f};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {};
  sizeDelta = {};
}

Vec2 RectTransform::localPosition() const {
  const Rect outer = parentRect();
  // The reference point lies between the anchors at the pivot's fraction. In a parent 800 wide
  // with its pivot at 0.5, anchors 0.25 to 0.75 and own pivot 0.5 give -400 + 800 * 0.5 = 0.
  const Vec2 reference{outer.x + outer.width * lerp(anchorMin.x, anchorMax.x, pivot.x),
                       outer.y + outer.height * lerp(anchorMin.y, anchorMax.y, pivot.y)};
  return reference + anchoredPosition;
}

void RectTransform::setLocalPosition(Vec2 position) {
  // Shifting by the difference avoids working out the anchor reference, which is the same before
  // and after.
  anchoredPosition = anchoredPosition + (position - localPosition());
}

detail::Affine2 RectTransform::localMatrix() const {
  const float turn = radians(localEulerAngles.z);
  // A turn about y narrows the width and one about x the height, as seen flat on; there is no
  // perspective.
  const float sx = localScale.x * foreshorten(localEulerAngles.y);
  const float sy = localScale.y * foreshorten(localEulerAngles.x);
  const float cosine = std::cos(turn);
  const float sine = std::sin(turn);
  const Vec2 at = localPosition();
  return detail::Affine2{cosine * sx, sine * sx, -sine * sy, cosine * sy, at.x, at.y};
}

detail::Affine2 RectTransform::worldMatrix() const {
  detail::Affine2 matrix = localMatrix();
  // Ancestors are applied outside the object's own matrix, ending with the root's.
  for (const RectTransform* up = parent(); up != nullptr; up = up->parent()) matrix = up->localMatrix().then(matrix);
  return matrix;
}

Vec2 RectTransform::position() const { return localToWorld({0.0f, 0.0f}); }

void RectTransform::setPosition(Vec2 worldPosition) {
  Vec2 inParent = worldPosition;
  if (const RectTransform* up = parent()) {
    detail::Affine2 inverse;
    // A parent flattened to nothing has no inverse, so the object stays where it was.
    if (!up->worldMatrix().invert(inverse)) return;
    inParent = inverse.apply(worldPosition);
  }
  setLocalPosition(inParent);
}

Vec2 RectTransform::localToWorld(Vec2 local) const { return worldMatrix().apply(local); }

bool RectTransform::worldToLocal(Vec2 world, Vec2& local) const {
  detail::Affine2 inverse;
  if (!worldMatrix().invert(inverse)) return false;
  local = inverse.apply(world);
  return true;
}

// Tests in local space, so a rotated rectangle is matched by its true shape and not by its
// worldRect box. A flattened one contains no point.
bool RectTransform::containsScreenPoint(Vec2 world) const {
  Vec2 local;
  return worldToLocal(world, local) && rect().contains(local);
}

std::array<Vec2, 4> RectTransform::worldCorners() const {
  const Rect own = rect();
  const detail::Affine2 matrix = worldMatrix();
  return {matrix.apply(own.min()), matrix.apply({own.x, own.y + own.height}), matrix.apply(own.max()),
          matrix.apply({own.x + own.width, own.y})};
}

// Encloses the corners, so a square of side 100 turned by 45 degrees gives a box about 141 wide.
Rect RectTransform::worldRect() const {
  const auto corners = worldCorners();
  Vec2 low = corners[0];
  Vec2 high = corners[0];
  for (const Vec2 corner : corners) {
    low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
    high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
  }
  return Rect{low.x, low.y, high.x - low.x, high.y - low.y};
}

}  // namespace tp::engine
