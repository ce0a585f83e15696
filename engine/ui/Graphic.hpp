#pragma once

#include "engine/scene/Behaviour.hpp"
#include "engine/ui/Color.hpp"

namespace tp::engine {

// Something drawn in its rectangle. With raycastTarget set (the default) it is a tap target:
// pointer hit testing only sees objects with an enabled, tappable graphic.
class Graphic : public Behaviour {
 public:
  Color color;
  bool raycastTarget = true;

  [[nodiscard]] bool takesTaps() const { return raycastTarget && isActiveAndEnabled(); }
};

}  // namespace tp::engine
