/*
 * Holds the pixel storage operations and the source-over blend that the drawing code builds on.
 * PixelSurface::blend checks bounds, scales alpha by coverage and hands the result to blendOver,
 * which works on straight alpha.
 */
#include "engine/render/PixelSurface.hpp"

#include <algorithm>
#include <stdexcept>

namespace tp::engine {

PixelSurface::PixelSurface(int width, int height, Pixel fill) : width_(width), height_(height) {
  // Checked before the sizes are cast to size_t, where a negative value would become huge. Zero is
  // allowed and gives an empty picture.
  if (width < 0 || height < 0) throw std::invalid_argument("a picture cannot have a negative size");
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

void PixelSurface::fill(Pixel pixel) { std::fill(pixels_.begin(), pixels_.end(), pixel); }

void PixelSurface::blend(int x, int y, Pixel pixel, int coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
  // Alpha 200 at coverage 128 becomes 100; coverage above 255 counts as 255.
  const int alpha = alphaOf(pixel) * std::min(coverage, 255) / 255;
  Pixel& target = row(y)[x];
  target = blendOver(target, (pixel & 0x00FFFFFFu) | (static_cast<Pixel>(alpha) << 24));
}

Pixel blendOver(Pixel dst, Pixel src) {
  const unsigned sa = alphaOf(src);
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const unsigned da = alphaOf(dst);
  if (da == 255) {  // an opaque target, the renderer's case
    const unsigned keep = 255 - sa;
    // Adding 127 rounds to nearest. 200 at alpha 128 over 100 gives (25600 + 12700 + 127) / 255 =
    // 150.
    auto mix = [&](unsigned s, unsigned d) { return static_cast<std::uint8_t>((s * sa + d * keep + 127) / 255); };
    return packPixel(mix(redOf(src), redOf(dst)), mix(greenOf(src), greenOf(dst)), mix(blueOf(src), blueOf(dst)));
  }
  // Result alpha: sa + da (1 - sa); colours weighted by their share of it.
  const unsigned outA255 = sa * 255 + da * (255 - sa);  // alpha x 255
  if (outA255 == 0) return 0;
  const unsigned dw = da * (255 - sa);
  // Half-transparent 255 over half-transparent 0 (both alphas 128): outA255 is 48896, the channel
  // 170 and the alpha 192.
  auto channel = [&](unsigned s, unsigned d) { return (s * sa * 255 + d * dw + outA255 / 2) / outA255; };
  return packPixel(static_cast<std::uint8_t>(channel(redOf(src), redOf(dst))),
                   static_cast<std::uint8_t>(channel(greenOf(src), greenOf(dst))),
                   static_cast<std::uint8_t>(channel(blueOf(src), blueOf(dst))),
                   static_cast<std::uint8_t>((outA255 + 127) / 255));
}

}  // namespace tp::engine
