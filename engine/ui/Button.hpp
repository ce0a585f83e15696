#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace tp::engine {

// A tappable control: a tap on it (or on a child such as its label) raises onClick while it
// is interactable and enabled. Give its object (or a child) a Graphic to be hit.
class Button : public Behaviour, public PointerHandler {
 public:
  Event<> onClick;
  bool interactable = true;

  [[nodiscard]] unsigned pointerEvents() const override { return kPointerClick; }
  void onPointerClick(PointerEvent&) override {
    if (interactable && isActiveAndEnabled()) onClick.invoke();
  }
};

}  // namespace tp::engine
