/*
 * Turns an xwd dump into a PixelSurface. The whole file is read into memory, the header fields are
 * picked out by index as 32-bit words and checked, and each pixel is then split by the header's
 * colour masks and repacked. A file that cannot be opened reads as no bytes and is refused as too
 * short.
 */
#include "tests/snapshots/XwdFile.hpp"

#include <bit>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tp::test {
namespace {

// Checks no bounds itself: the 100-byte minimum in readXwd covers the highest field read, 19,
// which ends at byte 80.
std::uint32_t bigEndian(const std::vector<unsigned char>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

}  // namespace

tp::engine::PixelSurface readXwd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fail = [&](const char* what) { return std::runtime_error("window dump " + path + ": " + what); };
  if (bytes.size() < 100) throw fail("too short");
  auto field = [&](int index) { return bigEndian(bytes, static_cast<std::size_t>(index) * 4); };
  const std::uint32_t headerSize = field(0);
  const std::uint32_t format = field(2);
  const auto width = static_cast<int>(field(4));
  const auto height = static_cast<int>(field(5));
  const std::uint32_t byteOrder = field(7);
  const std::uint32_t bitsPerPixel = field(11);
  const std::uint32_t bytesPerLine = field(12);
  const std::uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
  const std::uint32_t colours = field(19);
  if (format != 2 || bitsPerPixel != 32) throw fail("not a 32-bit ZPixmap");
  if (redMask == 0 || greenMask == 0 || blueMask == 0) throw fail("not TrueColor");
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) throw fail("bad size");
  const std::size_t start = headerSize + static_cast<std::size_t>(colours) * 12;
  // Rows may be padded, so bytesPerLine may exceed width * 4 but not fall below it.
  if (bytes.size() < start + static_cast<std::size_t>(bytesPerLine) * height || bytesPerLine < width * 4u) {
    throw fail("truncated");
  }
  // For mask 0x00ff0000 the shift is 16, so 0x00123456 gives 0x12. A zero mask would shift by 32,
  // which is undefined, hence the check above.
  auto channel = [](std::uint32_t value, std::uint32_t mask) {
    return static_cast<std::uint8_t>((value & mask) >> std::countr_zero(mask));
  };
  tp::engine::PixelSurface surface(width, height);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = bytes.data() + start + static_cast<std::size_t>(y) * bytesPerLine;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + x * 4;
      // Byte order 0 puts the lowest byte first: 56 34 12 00 reads as 0x00123456.
      const std::uint32_t value =
          byteOrder == 0 ? (std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0])
                         : (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
      surface.row(y)[x] =
          tp::engine::packPixel(channel(value, redMask), channel(value, greenMask), channel(value, blueMask));
    }
  }
  return surface;
}

}  // namespace tp::test
