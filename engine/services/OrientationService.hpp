#pragma once

#include "engine/services/ScreenOrientation.hpp"

namespace tp::engine {

// Screen orientation control: a fixed orientation, or automatic rotation limited by one
// auto-rotation switch per orientation.
// Thread safety: main thread only.
class OrientationService {
 public:
  virtual ~OrientationService() = default;
  // The requested setting (may be AutoRotation).
  virtual void setOrientation(ScreenOrientation orientation) = 0;
  [[nodiscard]] virtual ScreenOrientation orientation() const = 0;
  // What the screen shows now (never AutoRotation).
  [[nodiscard]] virtual ScreenOrientation currentOrientation() const = 0;
  // Whether automatic rotation may turn the screen to `side` (not AutoRotation itself).
  virtual void setAutorotate(ScreenOrientation side, bool allowed) = 0;
  [[nodiscard]] virtual bool autorotate(ScreenOrientation side) const = 0;
};

}  // namespace tp::engine
