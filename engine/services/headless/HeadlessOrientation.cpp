/*
 * Works out the shown orientation from the setting, the device's position and the allowed sides;
 * follow() runs after each accepted change to one of them.
 */
#include "engine/services/headless/HeadlessOrientation.hpp"

namespace tp::engine {

void HeadlessOrientation::setOrientation(ScreenOrientation orientation) {
  setting_ = orientation;
  // AutoRotation names no side, so the last one shown stays until follow() finds the device's side
  // allowed.
  if (orientation != ScreenOrientation::AutoRotation) shown_ = orientation;
  follow();
}

void HeadlessOrientation::setAutorotate(ScreenOrientation side, bool allowed) {
  if (side == ScreenOrientation::AutoRotation) return;
  // AutoRotation has no slot in this array, hence the return above.
  allowed_[static_cast<std::size_t>(side)] = allowed;
  follow();
}

bool HeadlessOrientation::autorotate(ScreenOrientation side) const {
  return side != ScreenOrientation::AutoRotation && allowed_[static_cast<std::size_t>(side)];
}

void HeadlessOrientation::setDeviceOrientation(ScreenOrientation device) {
  if (device == ScreenOrientation::AutoRotation) return;
  device_ = device;
  follow();
}

void HeadlessOrientation::follow() {
  if (setting_ == ScreenOrientation::AutoRotation && autorotate(device_)) shown_ = device_;
}

}  // namespace tp::engine
