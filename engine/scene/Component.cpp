/*
 * Reaches transform and world through the owner, which GameObject::attach sets after construction.
 */
#include "engine/scene/Component.hpp"

#include "engine/scene/GameObject.hpp"

namespace tp::engine {

RectTransform& Component::transform() const { return owner_->transform(); }

World& Component::world() const { return owner_->world(); }

}  // namespace tp::engine
