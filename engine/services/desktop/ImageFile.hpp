#pragma once

#include "engine/render/PixelSurface.hpp"

#include <optional>
#include <string>

namespace tp::engine {

// Reads a picture file of a common format (PNG, JPEG, WebP, BMP, GIF) through SDL2_image, for
// pictures that come from outside: a photo the player picks. Nothing when the file is missing,
// is not a picture or is larger than maxSide pixels on a side.
// Thread safety: any thread (SDL2_image's loaders keep no shared state).
[[nodiscard]] std::optional<PixelSurface> loadImageFile(const std::string& path, int maxSide = 8192);

}  // namespace tp::engine
