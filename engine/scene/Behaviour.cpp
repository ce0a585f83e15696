/*
 * Turns changes of a behaviour's enabled flag into calls on the world, and supplies the base life
 * calls and the routine hooks.
 */
#include "engine/scene/Behaviour.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

namespace tp::engine {

void Behaviour::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Before Awake, during a template build or under an inactive object, only the flag changes.
  if (!awoken_ || buildPending_ || !gameObject().activeInHierarchy()) return;
  if (enabled) {
    world().enable(*this);
  } else {
    world().disable(*this);
  }
}

// An override replaces this body, so an overriding behaviour stays on the list.
void Behaviour::Update() { world().dropFromList(*this, kUpdate); }

void Behaviour::FixedUpdate() { world().dropFromList(*this, kFixed); }

void Behaviour::LateUpdate() { world().dropFromList(*this, kLate); }

bool Behaviour::canStartRoutines() const { return gameObject().activeInHierarchy() && !destroyPending(); }

const char* Behaviour::routineOwnerName() const { return gameObject().name().c_str(); }

}  // namespace tp::engine
