#pragma once

#include "engine/services/OrientationService.hpp"

#include <array>

namespace tp::engine {

// Orientation without a screen. A test turns the "device" with setDeviceOrientation(); under
// AutoRotation the screen follows it when that orientation is allowed and otherwise keeps what
// it showed. Starts in portrait with every side allowed.
// Thread safety: main thread only.
class HeadlessOrientation final : public OrientationService {
 public:
  void setOrientation(ScreenOrientation orientation) override;
  [[nodiscard]] ScreenOrientation orientation() const override { return setting_; }
  [[nodiscard]] ScreenOrientation currentOrientation() const override { return shown_; }
  void setAutorotate(ScreenOrientation side, bool allowed) override;
  [[nodiscard]] bool autorotate(ScreenOrientation side) const override;

  void setDeviceOrientation(ScreenOrientation device);

 private:
  void follow();

  ScreenOrientation setting_ = ScreenOrientation::Portrait;
  ScreenOrientation shown_ = ScreenOrientation::Portrait;
  ScreenOrientation device_ = ScreenOrientation::Portrait;
  std::array<bool, 4> allowed_{true, true, true, true};
};

}  // namespace tp::engine
