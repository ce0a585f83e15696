#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace tp::engine {

// Pointer events as lists of listeners, for code that wants to react to presses or drags of an
// object without its own component (e.g. the card drag handlers).
class PointerTrigger : public Behaviour, public PointerHandler {
 public:
  Event<PointerEvent&> onPointerDownEvent;
  Event<PointerEvent&> onPointerUpEvent;
  Event<PointerEvent&> onClick;
  Event<PointerEvent&> onBeginDragEvent;
  Event<PointerEvent&> onDragEvent;
  Event<PointerEvent&> onEndDragEvent;
  Event<PointerEvent&> onDropEvent;

  [[nodiscard]] unsigned pointerEvents() const override {
    return (onPointerDownEvent.empty() ? 0u : kPointerDown) | (onPointerUpEvent.empty() ? 0u : kPointerUp) |
           (onClick.empty() ? 0u : kPointerClick) |
           (onBeginDragEvent.empty() && onDragEvent.empty() && onEndDragEvent.empty()
                ? 0u
                : (kBeginDrag | kDrag | kEndDrag)) |
           (onDropEvent.empty() ? 0u : kDrop);
  }
  void onPointerDown(PointerEvent& event) override { onPointerDownEvent.invoke(event); }
  void onPointerUp(PointerEvent& event) override { onPointerUpEvent.invoke(event); }
  void onPointerClick(PointerEvent& event) override { onClick.invoke(event); }
  void onBeginDrag(PointerEvent& event) override { onBeginDragEvent.invoke(event); }
  void onDrag(PointerEvent& event) override { onDragEvent.invoke(event); }
  void onEndDrag(PointerEvent& event) override { onEndDragEvent.invoke(event); }
  void onDrop(PointerEvent& event) override { onDropEvent.invoke(event); }
};

}  // namespace tp::engine
