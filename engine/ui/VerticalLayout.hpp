#pragma once

#include "engine/ui/LayoutGroup.hpp"

namespace tp::engine {

// Children top to bottom.
class VerticalLayout : public LayoutGroup {
 public:
  VerticalLayout() : LayoutGroup(Axis::Vertical) {}
};

}  // namespace tp::engine
