/*
 * Stacks the active children along one axis with a running cursor, writing their anchors and
 * positions, then optionally resizes its own rectangle. The outermost active layout's LateUpdate
 * hands the work to LayoutRebuilder, which calls rebuild() on inner layouts before outer ones, so
 * the child sizes read here are already settled.
 */
#include "engine/ui/LayoutGroup.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/ui/LayoutRebuilder.hpp"

namespace tp::engine {

void LayoutGroup::LateUpdate() {
  // The outermost layout of a subtree rebuilds it all, inner layouts first.
  for (GameObject* up = gameObject().parent(); up != nullptr; up = up->parent()) {
    if (auto* outer = up->getComponent<LayoutGroup>(); outer != nullptr && outer->isActiveAndEnabled()) return;
  }
  LayoutRebuilder::rebuild(gameObject());
}

void LayoutGroup::rebuild() {
  RectTransform& own = transform();
  const bool vertical = axis_ == Axis::Vertical;
  float cursor = vertical ? padding.top : padding.left;
  bool first = true;
  const Rect area = own.rect();
  const float crossSpace =
      vertical ? area.width - padding.left - padding.right : area.height - padding.top - padding.bottom;
  for (std::size_t i = 0; i < gameObject().childCount(); ++i) {
    GameObject& child = gameObject().child(i);
    if (!child.activeSelf()) continue;
    RectTransform& place = child.transform();
    // Set before size() is read: with both anchors on the parent's top-left corner, sizeDelta acts
    // as the plain size and positions count from that corner.
    place.anchorMin = {0.0f, 1.0f};
    place.anchorMax = {0.0f, 1.0f};
    if (controlCrossSize) {
      if (vertical) {
        place.sizeDelta.x = crossSpace;
      } else {
        place.sizeDelta.y = crossSpace;
      }
    }
    const Vec2 size = place.size();
    if (!first) cursor += spacing;
    first = false;
    const float along = vertical ? size.y : size.x;
    const float across = vertical ? size.x : size.y;
    const float slack = crossSpace - across;
    // A child 60 across in a space of 100 has slack 40 and shifts by 0, 20 or 40. An oversized
    // child gives negative slack and sticks out at the start unless aligned to Start.
    const float shift = crossAlign == Align::Start ? 0.0f : crossAlign == Align::Center ? slack * 0.5f : slack;
    if (vertical) {
      // y points up, hence the minus: cursor 10, height 40 and pivot.y 0.5 give -30.
      place.anchoredPosition = {padding.left + shift + place.pivot.x * size.x,
                                -(cursor + (1.0f - place.pivot.y) * size.y)};
    } else {
      place.anchoredPosition = {cursor + place.pivot.x * size.x,
                                -(padding.top + shift + (1.0f - place.pivot.y) * size.y)};
    }
    cursor += along;
  }
  if (!fitContent) return;
  // Without active children this is just the two paddings.
  const float total = cursor + (vertical ? padding.bottom : padding.right);
  Vec2 size = own.size();
  if (vertical) {
    size.y = total;
  } else {
    size.x = total;
  }
  own.setSize(size);
}

}  // namespace tp::engine
