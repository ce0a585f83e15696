#pragma once
// Window dumps from xwd (the X window dump format: a big-endian header, a colour map, then the
// pixels), so a test can compare a real window with an offscreen render.

#include "engine/render/PixelSurface.hpp"

#include <string>

namespace tp::test {

// Reads a 24/32-bit TrueColor ZPixmap dump (what xwd writes on Xvfb); throws
// std::runtime_error naming the file for anything else.
[[nodiscard]] tp::engine::PixelSurface readXwd(const std::string& path);

}  // namespace tp::test
