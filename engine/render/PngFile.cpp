/*
 * Writes and reads PixelSurface pictures as PNG through libpng, one row at a time. libpng errors
 * arrive by longjmp at the setjmp in each function, which frees the libpng structs and then throws
 * through fail. The file handle closes itself on every way out.
 */
#include "engine/render/PngFile.hpp"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tp::engine {
namespace {

struct FileCloser {
  // unique_ptr skips its deleter for a null pointer, so a failed fopen does not reach fclose.
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw std::runtime_error("PNG " + path + ": " + what);
}

// libpng reports errors by longjmp by default; this turns them into a flag we can check.
extern "C" void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Replaces libpng's default handler, which prints warnings to stderr.
extern "C" void onPngWarning(png_structp, png_const_charp) {}

}  // namespace

void writePng(const PixelSurface& surface, const std::string& path) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) fail(path, "cannot open for writing");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failures, as info stays null when png could not be created.
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    fail(path, "out of memory");
  }
  // Declared before setjmp because longjmp runs no destructors: a buffer created after it could be
  // skipped over and leak.
  std::vector<png_byte> row(static_cast<std::size_t>(surface.width()) * 4);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fail(path, "write failed");
  }
  png_init_io(png, file.get());
  // libpng rejects a zero width or height here, so an empty surface ends in "write failed".
  png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width()), static_cast<png_uint_32>(surface.height()), 8,
               PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  for (int y = 0; y < surface.height(); ++y) {
    const Pixel* source = surface.row(y);
    for (int x = 0; x < surface.width(); ++x) {
      // PNG wants the bytes in R, G, B, A order. Taking them out by shifts gives that order
      // whatever the byte order of the machine.
      png_byte* out = &row[static_cast<std::size_t>(x) * 4];
      out[0] = redOf(source[x]);
      out[1] = greenOf(source[x]);
      out[2] = blueOf(source[x]);
      out[3] = alphaOf(source[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only now, and the closer ignores the result of fclose, so a
  // late write error has to be caught here.
  if (std::fflush(file.get()) != 0) fail(path, "write failed");
}

PixelSurface readPng(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) fail(path, "cannot open");
  png_byte signature[8] = {};
  if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature || png_sig_cmp(signature, 0, 8)) {
    fail(path, "not a PNG file");
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    fail(path, "out of memory");
  }
  PixelSurface surface;
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    fail(path, "damaged PNG data");
  }
  png_init_io(png, file.get());
  // The signature check already consumed these eight bytes; without this libpng would look for
  // them again.
  png_set_sig_bytes(png, 8);
  // Refuse pictures too large to be one of ours before anything is allocated for them.
  png_set_user_limits(png, 16384, 16384);
  png_read_info(png, info);
  // Whatever the stored format, read 8-bit RGBA.
  png_set_expand(png);
  // Reduces 16-bit channels to 8, turns grey into RGB and adds an opaque alpha where the file has
  // none. These requests must come before png_read_update_info.
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // The loop below reads each row once, which suits a single pass and not interlaced data.
  // png_error jumps to the handler above, so the caller sees "damaged PNG data".
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_error(png, "interlaced");
  png_read_update_info(png, info);
  const int width = static_cast<int>(png_get_image_width(png, info));
  const int height = static_cast<int>(png_get_image_height(png, info));
  surface = PixelSurface(width, height);
  // Row size after the conversions, which is why the info update comes first. The loop takes four
  // bytes a pixel: 10 pixels need exactly 40.
  row.resize(png_get_rowbytes(png, info));
  if (row.size() != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected row layout");
  for (int y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    Pixel* target = surface.row(y);
    for (int x = 0; x < width; ++x) {
      const png_byte* in = &row[static_cast<std::size_t>(x) * 4];
      target[x] = packPixel(in[0], in[1], in[2], in[3]);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return surface;
}

}  // namespace tp::engine
