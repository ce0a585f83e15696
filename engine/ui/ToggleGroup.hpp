#pragma once

#include "engine/scene/Component.hpp"
#include "engine/scene/Ref.hpp"

#include <vector>

namespace tp::engine {

class Toggle;

// Keeps at most one of its toggles on (tabs, radio choices). Without allowSwitchOff a tap on
// the toggle that is on leaves it on.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  [[nodiscard]] Toggle* activeToggle() const;

 private:
  friend class Toggle;
  void add(Toggle& toggle);
  void remove(Toggle& toggle);
  void turnedOn(Toggle& toggle);

  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace tp::engine
