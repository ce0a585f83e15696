/*
 * Keeps one value in range and mirrors it in a fill image and a handle. Pointer input runs through
 * follow() to setValue(), which clamps, refreshes and only then notifies, so listeners find the
 * slider already updated.
 */
#include "engine/ui/Slider.hpp"

#include "engine/scene/GameObject.hpp"

#include <algorithm>
#include <cmath>

namespace tp::engine {

float Slider::clamp(float value) const {
  // Ordering the ends keeps std::clamp valid when minValue lies above maxValue. NaN is replaced
  // first because clamping would not catch it.
  const float low = std::min(minValue, maxValue);
  const float high = std::max(minValue, maxValue);
  if (std::isnan(value)) value = low;
  value = std::clamp(value, low, high);
  return wholeNumbers ? std::round(value) : value;
}

void Slider::setValueWithoutNotify(float value) {
  value_ = clamp(value);
  refresh();
}

void Slider::setValue(float value) {
  const float before = value_;
  setValueWithoutNotify(value);
  if (value_ != before) onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
  return maxValue == minValue ? 0.0f : (value_ - minValue) / (maxValue - minValue);
}

void Slider::follow(const PointerEvent& event) {
  if (!interactable || !isActiveAndEnabled()) return;
  Vec2 local;
  if (!transform().worldToLocal(event.position, local)) return;
  const Rect area = transform().rect();
  if (area.width <= 0.0f) return;
  // In a rectangle 200 wide, a press 50 from the left edge gives 0.25, so a 0 to 10 slider is set
  // to 2.5.
  const float t = std::clamp((local.x - area.x) / area.width, 0.0f, 1.0f);
  setValue(minValue + (maxValue - minValue) * t);
}

void Slider::refresh() {
  const float t = normalizedValue();
  if (Image* bar = fill.get()) bar->setFillAmount(t);
  if (GameObject* knob = handle.get()) {
    const Rect area = transform().rect();
    Vec2 at = knob->transform().localPosition();
    // The computed x is in this object's space, which matches the knob's local position only for a
    // direct child.
    if (knob->parent() == &gameObject()) {
      at.x = area.x + area.width * t;
      knob->transform().setLocalPosition(at);
    }
  }
}

}  // namespace tp::engine
