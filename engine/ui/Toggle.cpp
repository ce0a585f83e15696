/*
 * Holds an on/off state that a group can restrict. Turning on reports to the group, which turns
 * its other members off; turning off never calls the group, so the exchange cannot recurse.
 */
#include "engine/ui/Toggle.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/ui/ToggleGroup.hpp"

namespace tp::engine {

Toggle::~Toggle() {
  if (ToggleGroup* owner = group_.get()) owner->remove(*this);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  isOn_ = on;
  if (on) {
    if (ToggleGroup* owner = group_.get()) owner->turnedOn(*this);
  }
  refresh();
}

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  setIsOnWithoutNotify(on);
  // The group has already turned the others off, so their events come before this one.
  onValueChanged.invoke(isOn_);
}

void Toggle::setGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.get()) old->remove(*this);
  group_ = group;
  if (group != nullptr) {
    group->add(*this);
    if (isOn_) group->turnedOn(*this);
  }
}

void Toggle::onPointerClick(PointerEvent&) {
  if (!interactable || !isActiveAndEnabled()) return;
  const ToggleGroup* owner = group_.get();
  // Holds back taps only; setIsOn(false) from code can still leave the group with none on.
  if (isOn_ && owner != nullptr && !owner->allowSwitchOff) return;
  setIsOn(!isOn_);
}

void Toggle::refresh() {
  if (GameObject* mark = checkmark.get()) mark->setActive(isOn_);
}

}  // namespace tp::engine
