/*
 * Compares two pictures pixel by pixel, either counting the differences or painting them. Both
 * judge a pixel by its largest red, green or blue difference against the tolerance; alpha is
 * ignored.
 */
#include "engine/render/ImageCompare.hpp"

#include <algorithm>
#include <cstdlib>

namespace tp::engine {
namespace {

int channelDelta(Pixel a, Pixel b) {
  // (10, 20, 30) against (12, 15, 30) gives 5.
  return std::max({std::abs(redOf(a) - redOf(b)), std::abs(greenOf(a) - greenOf(b)), std::abs(blueOf(a) - blueOf(b))});
}

}  // namespace

ImageDifference compareImages(const PixelSurface& a, const PixelSurface& b, int channelTolerance) {
  ImageDifference difference;
  difference.sameSize = a.width() == b.width() && a.height() == b.height();
  difference.totalPixels = static_cast<std::size_t>(a.width()) * static_cast<std::size_t>(a.height());
  // With unequal sizes the same index would mean different positions, so only the size fields are
  // filled in.
  if (!difference.sameSize) return difference;
  const auto left = a.pixels();
  const auto right = b.pixels();
  for (std::size_t i = 0; i < left.size(); ++i) {
    const int delta = channelDelta(left[i], right[i]);
    difference.largestChannelDelta = std::max(difference.largestChannelDelta, delta);
    // A delta equal to the tolerance still matches, though it counts towards the largest delta.
    if (delta > channelTolerance) ++difference.differingPixels;
  }
  return difference;
}

PixelSurface differencePicture(const PixelSurface& a, const PixelSurface& b, int channelTolerance) {
  PixelSurface out(a.width(), a.height());
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const Pixel p = a.at(x, y);
      // The result has the size of a: its pixels beyond b turn red, while any area only b covers
      // is not shown.
      const bool inside = x < b.width() && y < b.height();
      if (!inside || channelDelta(p, b.at(x, y)) > channelTolerance) {
        out.row(y)[x] = packPixel(255, 0, 0);
      } else {
        // Matching pixels are dimmed to a third, 150 becoming 50, so the red stands out.
        out.row(y)[x] = packPixel(static_cast<std::uint8_t>(redOf(p) / 3), static_cast<std::uint8_t>(greenOf(p) / 3),
                                  static_cast<std::uint8_t>(blueOf(p) / 3));
      }
    }
  }
  return out;
}

}  // namespace tp::engine
