/*
 * Draws shapes, gradients and text into the caller's PixelSurface, keeping no state between calls.
 * Rectangles and circles are described by a signed distance, negative inside the shape;
 * fillByDistance evaluates it at pixel centres and coverageOf turns it into a blend strength.
 * Polygons are sampled on a grid instead. Text comes from the FontLibrary as a coverage picture,
 * which mask tints and blends within a clip box.
 */
#include "engine/render/Paint.hpp"

#include "engine/render/FontLibrary.hpp"

#include <algorithm>
#include <cmath>

namespace tp::engine::paint {
namespace {

// A point on the edge (distance 0) gives 0.5 and so 128; 0.25 inside gives 0.75 and so 191. The
// 0.5 added before the cast rounds, since the cast truncates.
int coverageOf(float signedDistance) {
  // Half a pixel either side of the edge blends; beyond it is fully in or out.
  const float c = std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
  return static_cast<int>(c * 255.0f + 0.5f);
}

// Distance to the rectangle shrunk by the radius on every side, less the radius, which rounds the
// corners. With half sizes 10 x 5 and radius 2, a point 11 right of the centre has qx = 3 and qy =
// -3, so the result is 3 + 0 - 2 = 1: one pixel outside. The min term supplies the negative
// distance within the shrunk rectangle.
float roundedRectDistance(float px, float py, float cx, float cy, float halfW, float halfH, float radius) {
  const float qx = std::fabs(px - cx) - (halfW - radius);
  const float qy = std::fabs(py - cy) - (halfH - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The box is widened by a pixel because blending reaches half a pixel past the edge, then cut to
// the surface. `distance` takes a pixel centre, hence the + 0.5f.
template <class Distance>
void fillByDistance(PixelSurface& surface, float x0, float y0, float x1, float y1, Pixel colour,
                    const Distance& distance) {
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
  const int ix1 = std::min(surface.width(), static_cast<int>(std::ceil(x1)) + 1);
  const int iy1 = std::min(surface.height(), static_cast<int>(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) surface.blend(x, y, colour, coverageOf(distance(x + 0.5f, y + 0.5f)));
  }
}

}  // namespace

void fillRect(PixelSurface& surface, float x, float y, float width, float height, Pixel colour) {
  fillRoundedRect(surface, x, y, width, height, 0.0f, colour);
}

void fillRoundedRect(PixelSurface& surface, float x, float y, float width, float height, float radius, Pixel colour) {
  // A radius above half the shorter side would make the shrunk rectangle negative: 40 x 20 with
  // radius 50 becomes radius 10, a pill. Width and height must not be negative, as std::clamp
  // needs ordered bounds.
  radius = std::clamp(radius, 0.0f, std::min(width, height) * 0.5f);
  const float cx = x + width * 0.5f;
  const float cy = y + height * 0.5f;
  fillByDistance(surface, x, y, x + width, y + height, colour, [&](float px, float py) {
    return roundedRectDistance(px, py, cx, cy, width * 0.5f, height * 0.5f, radius);
  });
}

void strokeRoundedRect(PixelSurface& surface, float x, float y, float width, float height, float radius,
                       float thickness, Pixel colour) {
  radius = std::clamp(radius, 0.0f, std::min(width, height) * 0.5f);
  const float cx = x + width * 0.5f;
  const float cy = y + height * 0.5f;
  fillByDistance(surface, x, y, x + width, y + height, colour, [&](float px, float py) {
    const float d = roundedRectDistance(px, py, cx, cy, width * 0.5f, height * 0.5f, radius);
    // Keeps the band where d lies between -thickness and 0. With thickness 3, d = -1 gives max(-1,
    // -2) = -1, inside the frame; d = -5 gives max(-5, 2) = 2, in the hole.
    return std::max(d, -d - thickness);
  });
}

void fillCircle(PixelSurface& surface, float centreX, float centreY, float radius, Pixel colour) {
  fillByDistance(surface, centreX - radius, centreY - radius, centreX + radius, centreY + radius, colour,
                 [&](float px, float py) { return std::hypot(px - centreX, py - centreY) - radius; });
}

void strokeCircle(PixelSurface& surface, float centreX, float centreY, float radius, float thickness, Pixel colour) {
  fillByDistance(surface, centreX - radius, centreY - radius, centreX + radius, centreY + radius, colour,
                 [&](float px, float py) {
                   const float d = std::hypot(px - centreX, py - centreY) - radius;
                   return std::max(d, -d - thickness);
                 });
}

void fillPolygon(PixelSurface& surface, const std::vector<Point>& points, Pixel colour) {
  if (points.size() < 3) return;
  float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (const Point& p : points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int x0 = std::max(0, static_cast<int>(std::floor(minX)));
  const int x1 = std::min(surface.width(), static_cast<int>(std::ceil(maxX)));
  const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
  const int y1 = std::min(surface.height(), static_cast<int>(std::ceil(maxY)));
  // Also keeps the size of `hits` below from going negative when the polygon lies off the surface.
  if (x0 >= x1 || y0 >= y1) return;
  constexpr int kSamples = 4;
  std::vector<int> hits(static_cast<std::size_t>(x1 - x0));
  std::vector<float> crossings;
  for (int y = y0; y < y1; ++y) {
    std::fill(hits.begin(), hits.end(), 0);
    // Each pixel row is cut by four sample lines at 0.125, 0.375, 0.625 and 0.875 of its height;
    // `hits` counts the covered samples of each pixel, 0 to 16.
    for (int s = 0; s < kSamples; ++s) {
      const float sy = y + (s + 0.5f) / kSamples;
      crossings.clear();
      for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& a = points[i];
        const Point& b = points[(i + 1) % points.size()];
        // One end is inclusive and the other exclusive, so a vertex shared by two edges on the
        // same side is not counted twice. Horizontal edges fail both tests, which keeps the
        // division away from zero.
        if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
          crossings.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(crossings.begin(), crossings.end());
      // Sorted crossings pair up as entry and exit, so the gaps between pairs stay unpainted; this
      // is the even-odd rule.
      for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        for (int x = x0; x < x1; ++x) {
          for (int sx = 0; sx < kSamples; ++sx) {
            const float px = x + (sx + 0.5f) / kSamples;
            if (px >= crossings[i] && px < crossings[i + 1]) ++hits[static_cast<std::size_t>(x - x0)];
          }
        }
      }
    }
    for (int x = x0; x < x1; ++x) {
      // Scales 0..16 hits to 0..255 coverage: 8 hits give 127, 16 give 255.
      surface.blend(x, y, colour, hits[static_cast<std::size_t>(x - x0)] * 255 / (kSamples * kSamples));
    }
  }
}

void verticalGradient(PixelSurface& surface, Pixel top, Pixel bottom) {
  const int h = surface.height();
  for (int y = 0; y < h; ++y) {
    // The first row gets exactly `top` and the last exactly `bottom`. A one-row picture would
    // divide by zero, so it takes `top`.
    const float t = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) : 0.0f;
    auto mix = [t](std::uint8_t a, std::uint8_t b) {
      return static_cast<std::uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
    };
    const Pixel colour = packPixel(mix(redOf(top), redOf(bottom)), mix(greenOf(top), greenOf(bottom)),
                                   mix(blueOf(top), blueOf(bottom)), mix(alphaOf(top), alphaOf(bottom)));
    // Overwrites the row, alpha included, rather than blending.
    std::fill(surface.row(y), surface.row(y) + surface.width(), colour);
  }
}

int text(PixelSurface& surface, FontLibrary& fonts, std::string_view text, int pixelSize, bool bold, float x, float y,
         Pixel colour, Anchor anchor) {
  const PixelSurface& run = fonts.render(text, pixelSize, bold);
  if (run.empty()) return 0;
  float left = x;
  float top = y;
  if (anchor == Anchor::Centre) {
    // Half sizes may be fractional; the position is rounded to a whole pixel below, so glyph
    // coverage is copied without resampling.
    left -= run.width() * 0.5f;
    top -= run.height() * 0.5f;
  }
  mask(surface, run, static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), colour, 0, 0,
       surface.width(), surface.height());
  return run.width();
}

void mask(PixelSurface& surface, const PixelSurface& mask, int x, int y, Pixel colour, int clipX0, int clipY0,
          int clipX1, int clipY1) {
  // Starting no earlier than (x, y) keeps the indices into the mask from going negative, and the
  // ends stay within both pictures, so the loops need no bounds checks.
  const int x0 = std::max({x, clipX0, 0});
  const int y0 = std::max({y, clipY0, 0});
  const int x1 = std::min({x + mask.width(), clipX1, surface.width()});
  const int y1 = std::min({y + mask.height(), clipY1, surface.height()});
  const unsigned alpha = alphaOf(colour);
  const Pixel rgb = colour & 0x00FFFFFFu;
  for (int py = y0; py < y1; ++py) {
    const Pixel* source = mask.row(py - y);
    Pixel* target = surface.row(py);
    for (int px = x0; px < x1; ++px) {
      // Mask alpha scales the colour's alpha: 128 with 128 gives 64.
      const unsigned a = alphaOf(source[px - x]) * alpha / 255;
      if (a != 0) target[px] = blendOver(target[px], rgb | (a << 24));
    }
  }
}

}  // namespace tp::engine::paint
