/*
 * Derives the root's scale and size afresh from the current screen size on each call, so repeated
 * fits do not accumulate.
 */
#include "app/CanvasScaleMode.hpp"

#include "engine/scene/World.hpp"
#include "engine/ui/Image.hpp"

namespace Velmora {

void CanvasScaleMode::Awake() {
  if (auto* background = gameObject().getComponent<tp::engine::Image>()) background->color = {0.0f, 0.0f, 0.0f, 1.0f};
  Fit();
}

void CanvasScaleMode::Fit() {
  const tp::engine::Vec2 screen = world().screenSize();
  // Guards the divisions below; the previous layout stays.
  if (screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return;
  const float referenceAspect = referenceResolution.x >= 1920.0f ? 16.0f / 9.0f : 9.0f / 16.0f;
  matchHeight_ = screen.x / screen.y > referenceAspect;
  const float scale = matchHeight_ ? screen.y / referenceResolution.y : screen.x / referenceResolution.x;
  auto& t = transform();
  t.anchorMin = {0.5f, 0.5f};
  t.anchorMax = {0.5f, 0.5f};
  t.pivot = {0.5f, 0.5f};
  t.anchoredPosition = {};
  t.setLocalScale(scale);
  // Dividing by the scale cancels it: a 1080x2400 screen with a 1080x1920 reference gets scale 1
  // and size 1080x2400.
  t.sizeDelta = {screen.x / scale, screen.y / scale};
}

}  // namespace Velmora
