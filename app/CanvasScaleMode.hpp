#pragma once

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Vec2.hpp"

namespace Velmora {

// Fits a screen's root layout to the device: on every physics step the root is scaled so its
// reference size matches the screen's height when the screen is wider than the reference
// aspect (16:9 for a 1920-wide reference, 9:16 otherwise) and the screen's width otherwise;
// the root's size grows on the other axis so the layout fills the screen. Its own picture
// (if any) turns black as the screen's background.
// Thread safety: main thread only.
class CanvasScaleMode final : public tp::engine::Behaviour {
 public:
  tp::engine::Vec2 referenceResolution{1080.0f, 1920.0f};

  // Whether the last fit matched the height (true) or the width (false).
  [[nodiscard]] bool matchesHeight() const { return matchHeight_; }
  void Fit();

 protected:
  void Awake() override;
  void FixedUpdate() override { Fit(); }

 private:
  bool matchHeight_ = false;
};

}  // namespace Velmora
