#pragma once

namespace tp::engine {

class World;

// Draws the object tree once a frame, after LateUpdate. The headless engine has none; a
// desktop window back end implements it.
// Thread safety: called on the main thread only.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void render(const World& world) = 0;
};

}  // namespace tp::engine
