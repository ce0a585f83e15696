#pragma once

#include "engine/scene/Behaviour.hpp"

namespace tp::engine {

// Clips its subtree to its rectangle: nothing of it is drawn or tapped outside (scroll views).
class RectMask : public Behaviour {};

}  // namespace tp::engine
