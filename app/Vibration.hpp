#pragma once

namespace tp::engine {
class Vibration;
}

namespace Velmora {

// The device's vibrator as the app calls it. The feedback service plugs the platform's
// vibrator in when it wakes; without one, vibrating does nothing. reset() (tests) unplugs it.
// Thread safety: main thread only.
class Vibration {
 public:
  Vibration() = delete;

  static void setDevice(tp::engine::Vibration* device);
  static void Vibrate(int milliseconds);
  static void reset();
};

}  // namespace Velmora
