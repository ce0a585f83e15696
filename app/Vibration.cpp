/*
 * Forwards vibration requests to one device pointer that it does not own, so whoever sets it must
 * keep it alive.
 */
#include "app/Vibration.hpp"

#include "engine/services/Vibration.hpp"

namespace Velmora {
namespace {
tp::engine::Vibration* vibrator = nullptr;
}

void Vibration::setDevice(tp::engine::Vibration* device) { vibrator = device; }

void Vibration::Vibrate(int milliseconds) {
  if (vibrator != nullptr) vibrator->vibrate(milliseconds);
}

void Vibration::reset() { vibrator = nullptr; }

}  // namespace Velmora
