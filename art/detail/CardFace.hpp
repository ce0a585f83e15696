#pragma once

#include "engine/render/PixelSurface.hpp"

#include <string_view>

namespace tp::engine {
class FontLibrary;
}

namespace tp::art::detail {

// A card face for a valid card code, filling the picture.
void drawCardFace(tp::engine::PixelSurface& target, tp::engine::FontLibrary& fonts, std::string_view code);
void drawCardBack(tp::engine::PixelSurface& target);
void drawJokerMark(tp::engine::PixelSurface& target, tp::engine::FontLibrary& fonts);

}  // namespace tp::art::detail
