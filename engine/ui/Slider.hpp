#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace tp::engine {

// A value between minValue and maxValue, set left to right by pressing or dragging across the
// slider's rectangle. The fill image's fillAmount and the handle's place follow the value.
class Slider : public Behaviour, public PointerHandler {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  bool interactable = true;
  Ref<Image> fill;
  Ref<GameObject> handle;
  Event<float> onValueChanged;

  [[nodiscard]] float value() const { return value_; }
  // Clamped (and rounded with wholeNumbers); onValueChanged only when it changed.
  void setValue(float value);
  void setValueWithoutNotify(float value);
  [[nodiscard]] float normalizedValue() const;

  [[nodiscard]] unsigned pointerEvents() const override { return kPointerDown | kBeginDrag | kDrag | kEndDrag; }
  void onPointerDown(PointerEvent& event) override { follow(event); }
  void onDrag(PointerEvent& event) override { follow(event); }

 protected:
  void Awake() override { refresh(); }

 private:
  [[nodiscard]] float clamp(float value) const;
  void follow(const PointerEvent& event);
  void refresh();
  float value_ = 0.0f;
};

}  // namespace tp::engine
