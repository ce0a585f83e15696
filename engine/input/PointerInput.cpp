/*
 * Follows one press at a time through down(), move() and up(). down() picks the handlers for the
 * press, click and drag by searching from the object hit up through its parents, and keeps them
 * for the whole gesture, so moves and releases elsewhere still reach them. move() turns the press
 * into a drag, and up() finishes with a drop and end of drag, or possibly a click, then clears the
 * press state.
 */
#include "engine/input/PointerInput.hpp"

#include "engine/input/HitTester.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/PointerHandler.hpp"

#include <cmath>

namespace tp::engine {
namespace {

// The first enabled component from `object` up through its parents that takes `kind`.
Component* handlerFor(GameObject* object, unsigned kind) {
  for (GameObject* at = object; at != nullptr; at = at->parent()) {
    for (std::size_t i = 0; i < at->componentCount(); ++i) {
      Component& component = at->component(i);
      auto* handler = dynamic_cast<PointerHandler*>(&component);
      // A component that does not take this kind does not block the search, so a click can climb
      // from a child to its parent.
      if (handler == nullptr || (handler->pointerEvents() & kind) == 0) continue;
      const auto* behaviour = dynamic_cast<const Behaviour*>(&component);
      if (behaviour != nullptr && !behaviour->isActiveAndEnabled()) continue;
      return &component;
    }
  }
  return nullptr;
}

PointerHandler* asHandler(const Ref<Component>& component) { return dynamic_cast<PointerHandler*>(component.get()); }

}  // namespace

PointerEvent PointerInput::eventAt(Vec2 position) {
  PointerEvent event;
  event.position = position;
  // Measured from the last stored position, so move() must build its event before storing the new
  // one; down() stores first and gets a zero delta.
  event.delta = position - lastPosition_;
  event.pressPosition = pressPosition_;
  event.hovered = HitTester::topmost(world_, position);
  event.pressed = pressedObject_.get();
  event.dragged = dragHandler_ ? &dragHandler_->gameObject() : nullptr;
  return event;
}

void PointerInput::down(Vec2 position) {
  // A second press first releases the held one at its last known position, so its handlers still
  // see an end.
  if (pressed_) up(lastPosition_);
  pressPosition_ = position;
  lastPosition_ = position;
  PointerEvent event = eventAt(position);
  GameObject* target = event.hovered;
  // Pressing a child of the selected object keeps the edit open; pressing empty space ends it.
  if (GameObject* selected = world_.selected();
      selected != nullptr && (target == nullptr || (target != selected && !target->isChildOf(*selected)))) {
    if (auto* field = selected->getComponent<InputField>()) field->deactivate();
  }
  pressed_ = true;
  dragging_ = false;
  pressedObject_ = target;
  downHandler_ = handlerFor(target, PointerHandler::kPointerDown | PointerHandler::kPointerUp);
  clickHandler_ = handlerFor(target, PointerHandler::kPointerClick);
  dragHandler_ = handlerFor(target, PointerHandler::kBeginDrag | PointerHandler::kDrag | PointerHandler::kEndDrag);
  // eventAt() ran before this press was stored, so both fields are filled in again here.
  event.pressed = target;
  event.dragged = dragHandler_ ? &dragHandler_->gameObject() : nullptr;
  if (PointerHandler* handler = asHandler(downHandler_)) handler->onPointerDown(event);
}

void PointerInput::move(Vec2 position) {
  if (!pressed_) {
    lastPosition_ = position;
    return;
  }
  PointerEvent event = eventAt(position);
  lastPosition_ = position;
  // Without a drag handler no drag starts, so even a long move can still end as a click.
  if (!dragging_ && dragHandler_) {
    const Vec2 offset = position - pressPosition_;
    // An offset of (6, 8) has length 10, which just reaches the default threshold.
    if (std::hypot(offset.x, offset.y) >= dragThreshold) {
      dragging_ = true;
      if (PointerHandler* handler = asHandler(dragHandler_)) handler->onBeginDrag(event);
    }
  }
  // The move that begins a drag also delivers its first onDrag.
  if (dragging_) {
    if (PointerHandler* handler = asHandler(dragHandler_)) handler->onDrag(event);
  }
}

void PointerInput::up(Vec2 position) {
  if (!pressed_) return;
  // A release at a new point counts as a move first, so it can still start a drag or deliver the
  // last onDrag.
  if (position != lastPosition_) move(position);
  PointerEvent event = eventAt(position);
  if (PointerHandler* handler = asHandler(downHandler_)) handler->onPointerUp(event);
  if (dragging_) {
    // The dragged object usually rides under the pointer: the drop goes to what lies below it.
    GameObject* below = nullptr;
    GameObject* carried = dragHandler_ ? &dragHandler_->gameObject() : nullptr;
    for (GameObject* hit : HitTester::raycastAll(world_, position)) {
      if (carried == nullptr || (hit != carried && !hit->isChildOf(*carried))) {
        below = hit;
        break;
      }
    }
    if (Component* drop = handlerFor(below, PointerHandler::kDrop)) {
      if (auto* handler = dynamic_cast<PointerHandler*>(drop)) handler->onDrop(event);
    }
    // Sent after any drop, and also when nothing below took the drop.
    if (PointerHandler* handler = asHandler(dragHandler_)) handler->onEndDrag(event);
  } else if (clickHandler_ && handlerFor(event.hovered, PointerHandler::kPointerClick) == clickHandler_.get()) {
    if (PointerHandler* handler = asHandler(clickHandler_)) handler->onPointerClick(event);
  }
  pressed_ = false;
  dragging_ = false;
  pressedObject_.reset();
  downHandler_.reset();
  clickHandler_.reset();
  dragHandler_.reset();
}

void PointerInput::click(Vec2 position) {
  down(position);
  up(position);
}

void PointerInput::drag(Vec2 from, Vec2 to, int steps) {
  down(from);
  const int count = steps < 1 ? 1 : steps;
  for (int i = 1; i <= count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count);
    // Five steps from x = 0 to x = 100 move to 20, 40, 60, 80 and 100.
    move(from + (to - from) * t);
  }
  up(to);
}

}  // namespace tp::engine
