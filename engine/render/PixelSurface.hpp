#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tp::engine {

// One pixel: 0xAARRGGBB, straight alpha (the layout of SDL's ARGB8888 textures).
using Pixel = std::uint32_t;

[[nodiscard]] constexpr Pixel packPixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
  return (Pixel{a} << 24) | (Pixel{r} << 16) | (Pixel{g} << 8) | Pixel{b};
}
[[nodiscard]] constexpr std::uint8_t alphaOf(Pixel p) { return static_cast<std::uint8_t>(p >> 24); }
[[nodiscard]] constexpr std::uint8_t redOf(Pixel p) { return static_cast<std::uint8_t>(p >> 16); }
[[nodiscard]] constexpr std::uint8_t greenOf(Pixel p) { return static_cast<std::uint8_t>(p >> 8); }
[[nodiscard]] constexpr std::uint8_t blueOf(Pixel p) { return static_cast<std::uint8_t>(p); }

// A picture in memory: width x height pixels, rows from the top. The software renderer draws
// into one, the window shows one, art is generated into them and PNG files hold them.
// Thread safety: a plain value; one thread at a time.
class PixelSurface {
 public:
  PixelSurface() = default;
  PixelSurface(int width, int height, Pixel fill = 0);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] bool empty() const { return width_ == 0 || height_ == 0; }
  [[nodiscard]] Pixel* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  [[nodiscard]] const Pixel* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
  [[nodiscard]] Pixel at(int x, int y) const { return row(y)[x]; }
  [[nodiscard]] std::span<const Pixel> pixels() const { return pixels_; }
  [[nodiscard]] std::size_t byteSize() const { return pixels_.size() * sizeof(Pixel); }

  void fill(Pixel pixel);
  // Source-over blend of `pixel` at (x, y), its alpha scaled by coverage (0..255); outside
  // points are ignored.
  void blend(int x, int y, Pixel pixel, int coverage = 255);

  friend bool operator==(const PixelSurface&, const PixelSurface&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Pixel> pixels_;
};

// Source-over of `src` (alpha already scaled) onto `dst`.
[[nodiscard]] Pixel blendOver(Pixel dst, Pixel src);

}  // namespace tp::engine
