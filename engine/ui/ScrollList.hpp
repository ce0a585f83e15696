#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Vec2.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace tp::engine {

// A scroll view: dragging moves `content` inside `viewport` (this object when unset) along the
// enabled axes, kept within the content's extent. Content is laid out from the viewport's
// top-left corner (anchor and pivot at the top-left, as a vertical layout with fitContent
// makes it). Normalized positions: vertical 1 = top, 0 = bottom; horizontal 0 = left.
// onValueChanged reports the normalized position after each move (paged lists watch it to
// fetch the next page at the end).
class ScrollList : public Behaviour, public PointerHandler {
 public:
  Ref<GameObject> content;
  Ref<GameObject> viewport;
  bool horizontal = false;
  bool vertical = true;
  Event<Vec2> onValueChanged;

  [[nodiscard]] Vec2 normalizedPosition() const;
  void setNormalizedPosition(Vec2 position);
  void scrollToTop() { setNormalizedPosition({0.0f, 1.0f}); }
  // Moves the content by a screen-space delta (what a drag step does).
  void scrollBy(Vec2 screenDelta);

  [[nodiscard]] unsigned pointerEvents() const override { return kBeginDrag | kDrag | kEndDrag; }
  void onDrag(PointerEvent& event) override { scrollBy(event.delta); }

 private:
  [[nodiscard]] Vec2 range() const;  // how far the content can move on each axis
  [[nodiscard]] GameObject& view() const;
};

}  // namespace tp::engine
