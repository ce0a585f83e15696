#pragma once
// The objectives strip of the table: three ticks that follow the local hand (a pure
// sequence, a second sequence, zero points), sliding in from the table's edge and toggled by
// its arrow.
// Thread safety: main thread only.

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "rummy/results/detail/PanelSlide.hpp"

#include <array>
#include <string>

namespace Velmora {
class SoundsManager;
}

namespace Velmora::Rummy {

enum class Objective { PureSequence = 0, Sequence = 1, Points = 2 };

class ObjectivesManager final : public tp::engine::Behaviour {
 public:
  PanelSlide objectivesBox;                                          // starts at rest (hidePos)
  std::array<tp::engine::Ref<tp::engine::Image>, 3> objectiveTicks;  // in the order of Objective
  tp::engine::Ref<tp::engine::Image> toggleArrow;
  std::string incompleteTick = "checkbox";
  std::string completeTick = "checkbox_tick";
  std::string showArrow = "button_green";
  std::string hideArrow = "button";
  tp::engine::Ref<SoundsManager> sounds;
  // The strip's object: it slides only while this is shown (the table shows it during a deal).
  tp::engine::Ref<tp::engine::GameObject> strip;

  void SetObjectives(Objective objective, bool isCompleted);
  void ToggleObjectives();
  void ShowObjectives();
  void HideObjectives();
  // Shows the strip half a second from now (after a board update).
  void ShowObjectivesDelayed();

 protected:
  void Start() override;

 private:
  tp::engine::Routine _ShowObjectivesDelayed();
  tp::engine::Routine slide(bool in);

  tp::engine::RoutineHandle delayed_;
};

}  // namespace Velmora::Rummy
