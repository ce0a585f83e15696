#pragma once

namespace tp::engine {

// The device's vibrator; a device without one ignores the call.
// Thread safety: main thread only.
class Vibration {
 public:
  virtual ~Vibration() = default;
  virtual void vibrate(int milliseconds) = 0;
};

}  // namespace tp::engine
