#pragma once

#include "engine/render/PixelSurface.hpp"

#include <cstddef>

namespace tp::engine {

// How far one picture is from another, for snapshot checks: pictures match when they have the
// same size and few pixels differ by more than a small step in any colour channel (what a
// different font rasteriser or blend rounding moves), while a widget in another place or of
// another colour changes far more.
// Thread safety: pure functions.
struct ImageDifference {
  bool sameSize = false;
  std::size_t differingPixels = 0;  // beyond the channel tolerance
  std::size_t totalPixels = 0;
  int largestChannelDelta = 0;

  [[nodiscard]] double differingShare() const {
    return totalPixels == 0 ? 0.0 : static_cast<double>(differingPixels) / static_cast<double>(totalPixels);
  }
  // Same size, and at most `share` of the pixels differ.
  [[nodiscard]] bool matches(double share) const { return sameSize && differingShare() <= share; }
};

// Compares colours only (alpha is ignored: rendered frames are opaque).
[[nodiscard]] ImageDifference compareImages(const PixelSurface& a, const PixelSurface& b, int channelTolerance);

// The pixels that differ drawn red over a dimmed copy of `a`, for a person to look at.
[[nodiscard]] PixelSurface differencePicture(const PixelSurface& a, const PixelSurface& b, int channelTolerance);

}  // namespace tp::engine
