#pragma once

#include "engine/ui/LayoutGroup.hpp"

namespace tp::engine {

// Children left to right.
class HorizontalLayout : public LayoutGroup {
 public:
  HorizontalLayout() : LayoutGroup(Axis::Horizontal) {}
};

}  // namespace tp::engine
