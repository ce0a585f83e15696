/*
 * Tracks member toggles and turns the others off when one comes on; Toggle does the registering
 * and reporting.
 */
#include "engine/ui/ToggleGroup.hpp"

#include "engine/ui/Toggle.hpp"

#include <algorithm>

namespace tp::engine {

Toggle* ToggleGroup::activeToggle() const {
  for (const auto& entry : toggles_) {
    if (Toggle* toggle = entry.get(); toggle != nullptr && toggle->isOn()) return toggle;
  }
  return nullptr;
}

void ToggleGroup::add(Toggle& toggle) { toggles_.emplace_back(&toggle); }

void ToggleGroup::remove(Toggle& toggle) {
  // Empty entries are swept out in the same pass.
  std::erase_if(toggles_, [&toggle](const Ref<Toggle>& entry) { return entry.get() == &toggle || !entry; });
}

void ToggleGroup::turnedOn(Toggle& toggle) {
  for (const auto& entry : toggles_) {
    // Uses the notifying setter, so a toggle that goes off raises its event, while those already
    // off return early.
    if (Toggle* other = entry.get(); other != nullptr && other != &toggle) other->setIsOn(false);
  }
}

}  // namespace tp::engine
