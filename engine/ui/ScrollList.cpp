/*
 * Moves a content object inside a viewport through its anchoredPosition and converts that offset
 * to and from a 0 to 1 position. range() gives the travel per axis, and both movers keep x between
 * -range and 0 and y between 0 and range. They then raise onValueChanged even if the clamp left
 * the content in place.
 */
#include "engine/ui/ScrollList.hpp"

#include "engine/scene/GameObject.hpp"

#include <algorithm>

namespace tp::engine {

GameObject& ScrollList::view() const {
  GameObject* own = viewport.get();
  return own != nullptr ? *own : gameObject();
}

Vec2 ScrollList::range() const {
  const GameObject* moving = content.get();
  if (moving == nullptr) return {};
  const Vec2 inner = moving->transform().size();
  const Vec2 outer = view().transform().size();
  // Content 500 tall in a 200 tall view can travel 300; content that fits gets 0.
  return {std::max(0.0f, inner.x - outer.x), std::max(0.0f, inner.y - outer.y)};
}

Vec2 ScrollList::normalizedPosition() const {
  const GameObject* moving = content.get();
  if (moving == nullptr) return {0.0f, 1.0f};
  const Vec2 span = range();
  const Vec2 at = moving->transform().anchoredPosition;
  // With a travel of 300, y at 75 reads 0.75. An axis without travel reports its start instead of
  // dividing by zero.
  return {span.x > 0.0f ? std::clamp(-at.x / span.x, 0.0f, 1.0f) : 0.0f,
          span.y > 0.0f ? std::clamp(1.0f - at.y / span.y, 0.0f, 1.0f) : 1.0f};
}

void ScrollList::setNormalizedPosition(Vec2 position) {
  GameObject* moving = content.get();
  if (moving == nullptr) return;
  const Vec2 span = range();
  Vec2& at = moving->transform().anchoredPosition;
  if (horizontal) at.x = -std::clamp(position.x, 0.0f, 1.0f) * span.x;
  if (vertical) at.y = (1.0f - std::clamp(position.y, 0.0f, 1.0f)) * span.y;
  onValueChanged.invoke(normalizedPosition());
}

void ScrollList::scrollBy(Vec2 screenDelta) {
  GameObject* moving = content.get();
  if (moving == nullptr || !isActiveAndEnabled()) return;
  // Screen delta in the viewport's local units.
  Vec2 origin;
  Vec2 moved;
  // Converting two points and subtracting them cancels the viewport's own position, which must not
  // leak into a delta.
  if (!view().transform().worldToLocal({0.0f, 0.0f}, origin) || !view().transform().worldToLocal(screenDelta, moved))
    return;
  const Vec2 local = moved - origin;
  const Vec2 span = range();
  Vec2& at = moving->transform().anchoredPosition;
  if (horizontal) at.x = std::clamp(at.x + local.x, -span.x, 0.0f);
  if (vertical) at.y = std::clamp(at.y + local.y, 0.0f, span.y);
  onValueChanged.invoke(normalizedPosition());
}

}  // namespace tp::engine
