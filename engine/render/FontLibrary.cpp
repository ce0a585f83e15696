/*
 * Opens fonts on demand per size and weight, measures text with them and draws runs into pictures
 * held in a least-recently-used cache. In render(), a hit moves its entry to the front of the
 * list, while a miss draws the text, converts it to ARGB and evicts the back entry if the cache is
 * full. The returned reference points into that cache, so it must not be kept across later
 * render() calls that could evict it.
 */
#include "engine/render/FontLibrary.hpp"

#include <SDL_ttf.h>

#include <algorithm>
#include <stdexcept>

namespace tp::engine {
namespace {

constexpr int kLargestSize = 512;

std::string cacheKey(std::string_view text, int pixelSize, bool bold) {
  // Bold "Hi" at size 32 gives "65|Hi"; the bar keeps digits at the start of the text apart from
  // the number.
  std::string key = std::to_string(pixelSize * 2 + (bold ? 1 : 0));
  key += '|';
  key += text;
  return key;
}

}  // namespace

struct FontLibrary::Font {
  TTF_Font* handle = nullptr;
  ~Font() {
    if (handle != nullptr) TTF_CloseFont(handle);
  }
};

FontLibrary::FontLibrary(std::string fontFolder) : folder_(std::move(fontFolder)) {
  // TTF_Init counts its callers, so every library holds one count and gives it back.
  if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL2_ttf: ") + TTF_GetError());
  try {
    font(32, false);  // fails here, at start-up, when the fonts are missing
    font(32, true);
  } catch (...) {
    // The destructor does not run when a constructor throws, so its cleanup is repeated here.
    fonts_.clear();
    TTF_Quit();
    throw;
  }
}

FontLibrary::~FontLibrary() {
  // Members outlive the destructor body, so the fonts are closed explicitly while SDL2_ttf is
  // still initialised.
  fonts_.clear();
  TTF_Quit();
}

FontLibrary::Font& FontLibrary::font(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 1, kLargestSize);
  // If opening throws, the slot stays null and the next request tries again.
  auto& slot = fonts_[pixelSize * 2 + (bold ? 1 : 0)];
  if (!slot) {
    const std::string path = folder_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    auto opened = std::make_unique<Font>();
    opened->handle = TTF_OpenFont(path.c_str(), pixelSize);
    if (opened->handle == nullptr) throw std::runtime_error("cannot open font " + path + ": " + TTF_GetError());
    slot = std::move(opened);
  }
  return *slot;
}

FontLibrary::Metrics FontLibrary::metrics(int pixelSize, bool bold) {
  TTF_Font* handle = font(pixelSize, bold).handle;
  return {TTF_FontAscent(handle), TTF_FontLineSkip(handle)};
}

int FontLibrary::measure(std::string_view text, int pixelSize, bool bold) {
  if (text.empty()) return 0;
  // A string_view need not end in a zero, which SDL2_ttf's C strings require.
  const std::string zeroEnded(text);
  int width = 0;
  int height = 0;
  if (TTF_SizeUTF8(font(pixelSize, bold).handle, zeroEnded.c_str(), &width, &height) != 0) return 0;
  return width;
}

const PixelSurface& FontLibrary::render(std::string_view text, int pixelSize, bool bold) {
  if (text.empty()) return empty_;
  const std::string key = cacheKey(text, pixelSize, bold);
  if (auto found = byKey_.find(key); found != byKey_.end()) {
    // splice relinks the node without copying the picture, and the iterator held in the map stays
    // valid.
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->second;
  }
  const std::string zeroEnded(text);
  SDL_Surface* drawn =
      TTF_RenderUTF8_Blended(font(pixelSize, bold).handle, zeroEnded.c_str(), SDL_Color{255, 255, 255, 255});
  PixelSurface picture;
  if (drawn != nullptr) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(drawn);
    if (argb != nullptr) {
      picture = PixelSurface(argb->w, argb->h);
      SDL_LockSurface(argb);
      for (int y = 0; y < argb->h; ++y) {
        // The pitch is in bytes and may include padding, so rows are copied one by one.
        const auto* source =
            reinterpret_cast<const Pixel*>(static_cast<const std::uint8_t*>(argb->pixels) + y * argb->pitch);
        std::copy(source, source + argb->w, picture.row(y));
      }
      SDL_UnlockSurface(argb);
      SDL_FreeSurface(argb);
    }
  }
  if (recent_.size() >= kCachedRuns) {
    // The byte count and the map key are read from the back entry, so it is popped last.
    cachedBytes_ -= recent_.back().second.byteSize();
    byKey_.erase(recent_.back().first);
    recent_.pop_back();
  }
  cachedBytes_ += picture.byteSize();
  recent_.emplace_front(key, std::move(picture));
  byKey_[key] = recent_.begin();
  return recent_.front().second;
}

}  // namespace tp::engine
