#pragma once

#include "engine/render/PixelSurface.hpp"

#include <string>

namespace tp::engine {

// PNG files of pictures (8-bit RGBA), for offscreen renders, snapshots and generated art.
// Both throw std::runtime_error naming the file when it cannot be written or read as a PNG.
// Thread safety: free functions; separate calls may run on any thread.
void writePng(const PixelSurface& surface, const std::string& path);
[[nodiscard]] PixelSurface readPng(const std::string& path);

}  // namespace tp::engine
