#pragma once

#include "engine/render/PixelSurface.hpp"

#include <string_view>
#include <vector>

namespace tp::engine {

class FontLibrary;

// Anti-aliased shapes and text drawn into a picture, in pixels (origin top-left, y down), for
// generated art. Every shape blends over what is there.
// Thread safety: free functions on the caller's picture; main thread for text (fonts).
namespace paint {

struct Point {
  float x = 0;
  float y = 0;
};

void fillRect(PixelSurface& surface, float x, float y, float width, float height, Pixel colour);
void fillRoundedRect(PixelSurface& surface, float x, float y, float width, float height, float radius, Pixel colour);
// A frame of `thickness` along the inside of the rounded rectangle.
void strokeRoundedRect(PixelSurface& surface, float x, float y, float width, float height, float radius,
                       float thickness, Pixel colour);
void fillCircle(PixelSurface& surface, float centreX, float centreY, float radius, Pixel colour);
void strokeCircle(PixelSurface& surface, float centreX, float centreY, float radius, float thickness, Pixel colour);
// Any simple polygon (even-odd rule), 4 x 4 samples a pixel.
void fillPolygon(PixelSurface& surface, const std::vector<Point>& points, Pixel colour);
// Top to bottom from `top` to `bottom` colour over the whole picture.
void verticalGradient(PixelSurface& surface, Pixel top, Pixel bottom);

enum class Anchor { TopLeft, Centre };
// One run of text at `pixelSize`, its box's top-left corner or centre at (x, y). Returns the
// width drawn.
int text(PixelSurface& surface, FontLibrary& fonts, std::string_view text, int pixelSize, bool bold, float x, float y,
         Pixel colour, Anchor anchor = Anchor::TopLeft);
// Coverage picture `mask` (alpha only is read) tinted `colour`, top-left at (x, y), inside
// the clip box [clipX0, clipX1) x [clipY0, clipY1).
void mask(PixelSurface& surface, const PixelSurface& mask, int x, int y, Pixel colour, int clipX0, int clipY0,
          int clipX1, int clipY1);

}  // namespace paint
}  // namespace tp::engine
