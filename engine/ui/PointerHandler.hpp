#pragma once

#include "engine/ui/PointerEvent.hpp"

namespace tp::engine {

// Implemented by components that take pointer events. The input router sends each event to the
// first enabled component, from the topmost tap target up through its parents, whose
// pointerEvents() names that event. A press goes to the down handler; the click to the click
// handler when the release lands on the same one; a drag starts once the pointer moves past the
// drag threshold, and then no click follows.
class PointerHandler {
 public:
  enum Kind : unsigned {
    kPointerDown = 1u << 0,
    kPointerUp = 1u << 1,
    kPointerClick = 1u << 2,
    kBeginDrag = 1u << 3,
    kDrag = 1u << 4,
    kEndDrag = 1u << 5,
    kDrop = 1u << 6,
  };

  virtual ~PointerHandler() = default;
  [[nodiscard]] virtual unsigned pointerEvents() const = 0;

  virtual void onPointerDown(PointerEvent&) {}
  virtual void onPointerUp(PointerEvent&) {}
  virtual void onPointerClick(PointerEvent&) {}
  virtual void onBeginDrag(PointerEvent&) {}
  virtual void onDrag(PointerEvent&) {}
  virtual void onEndDrag(PointerEvent&) {}
  // Sent to the handler under the pointer where a drag ends.
  virtual void onDrop(PointerEvent&) {}
};

}  // namespace tp::engine
