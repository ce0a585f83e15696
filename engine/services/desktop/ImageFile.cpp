/*
 * Decodes a picture file through SDL2_image and copies it into a PixelSurface as 32-bit ARGB,
 * giving nothing when loading or conversion fails.
 */
#include "engine/services/desktop/ImageFile.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

namespace tp::engine {

std::optional<PixelSurface> loadImageFile(const std::string& path, int maxSide) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (loaded == nullptr) return std::nullopt;
  std::optional<PixelSurface> picture;
  // The limit is inclusive and checked before the conversion, so an oversized picture costs no
  // second buffer.
  if (loaded->w > 0 && loaded->h > 0 && loaded->w <= maxSide && loaded->h <= maxSide) {
    if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0)) {
      picture.emplace(argb->w, argb->h);
      SDL_LockSurface(argb);
      for (int y = 0; y < argb->h; ++y) {
        // pitch counts bytes and may include padding after the last pixel, so rows are copied one
        // by one.
        const auto* row =
            reinterpret_cast<const Pixel*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
        std::copy(row, row + argb->w, picture->row(y));
      }
      SDL_UnlockSurface(argb);
      SDL_FreeSurface(argb);
    }
  }
  SDL_FreeSurface(loaded);
  return picture;
}

}  // namespace tp::engine
