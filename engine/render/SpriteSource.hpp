#pragma once

#include "engine/render/PixelSurface.hpp"

#include <string_view>

namespace tp::engine {

// Where the renderer gets the picture of an Image's sprite: drawn for the exact pixel size it
// is shown at, so shapes and text stay sharp at any window size. The renderer keeps recent
// pictures, so a source is asked again only when a size or name changes.
// Thread safety: main thread only.
class SpriteSource {
 public:
  virtual ~SpriteSource() = default;
  // Draws sprite `name` into `target` (already sized, transparent). False when the name is not
  // one of the source's pictures; the renderer then shows a plain box in the Image's colour.
  virtual bool draw(std::string_view name, PixelSurface& target) = 0;
};

}  // namespace tp::engine
