#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/PointerHandler.hpp"

namespace tp::engine {

class ToggleGroup;

// An on/off switch: a tap flips it (unless its group must keep one on), the checkmark object
// shows the state, onValueChanged reports changes.
class Toggle : public Behaviour, public PointerHandler {
 public:
  Ref<GameObject> checkmark;
  bool interactable = true;
  Event<bool> onValueChanged;

  ~Toggle() override;
  [[nodiscard]] bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  void setGroup(ToggleGroup* group);
  [[nodiscard]] ToggleGroup* group() const { return group_.get(); }

  [[nodiscard]] unsigned pointerEvents() const override { return kPointerClick; }
  void onPointerClick(PointerEvent&) override;

 protected:
  void Awake() override { refresh(); }

 private:
  void refresh();
  bool isOn_ = false;
  Ref<ToggleGroup> group_;
};

}  // namespace tp::engine
