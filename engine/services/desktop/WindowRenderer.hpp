#pragma once

#include "engine/render/SoftwareRenderer.hpp"
#include "engine/scene/Renderer.hpp"
#include "engine/services/desktop/DesktopWindow.hpp"

namespace tp::engine {

// The world's renderer in a window: each frame is drawn by the software renderer at the
// window's pixel size and shown in the window.
// Thread safety: main thread only.
class WindowRenderer final : public Renderer {
 public:
  WindowRenderer(DesktopWindow& window, SoftwareRenderer& renderer) : window_(window), renderer_(renderer) {}

  void render(const World& world) override {
    renderer_.resize(window_.pixelWidth(), window_.pixelHeight());
    renderer_.render(world);
    window_.present(renderer_.surface());
  }

 private:
  DesktopWindow& window_;
  SoftwareRenderer& renderer_;
};

}  // namespace tp::engine
