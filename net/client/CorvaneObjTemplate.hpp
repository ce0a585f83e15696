#pragma once
// Marks an object that is created at run time from a template (its sync component is then
// given its id with SetID once the object exists).
// Thread safety: main thread only.

#include "engine/scene/Component.hpp"

namespace Corvane {

class CorvaneObjTemplate final : public tp::engine::Component {};

}  // namespace Corvane
