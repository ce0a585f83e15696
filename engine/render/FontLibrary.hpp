#pragma once

#include "engine/render/PixelSurface.hpp"

#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tp::engine {

// Text pictures from the DejaVu fonts through SDL2_ttf: a run of text in one weight at a pixel
// size becomes a coverage picture (white, the glyphs' coverage in alpha). Fonts are opened per
// size on first use; recent pictures are kept (a bounded cache), since labels repeat every
// frame. Needs no display.
// Thread safety: main thread only (SDL2_ttf is not thread safe).
class FontLibrary {
 public:
  // The folder that holds DejaVuSans.ttf and DejaVuSans-Bold.ttf (the fonts-dejavu-core
  // package's folder by default). Throws std::runtime_error when the fonts cannot be opened.
  explicit FontLibrary(std::string fontFolder = kDefaultFontFolder);
  FontLibrary(const FontLibrary&) = delete;  // owns fonts
  FontLibrary& operator=(const FontLibrary&) = delete;
  ~FontLibrary();

  static constexpr const char* kDefaultFontFolder = "/usr/share/fonts/truetype/dejavu";

  struct Metrics {
    int ascent = 0;
    int lineSkip = 0;  // distance from one baseline to the next
  };
  [[nodiscard]] Metrics metrics(int pixelSize, bool bold);
  // Width of the run in pixels (0 for empty text).
  [[nodiscard]] int measure(std::string_view text, int pixelSize, bool bold);
  // The run drawn in white; height is the font's height at that size. Empty for empty text.
  [[nodiscard]] const PixelSurface& render(std::string_view text, int pixelSize, bool bold);
  // Bytes of the text pictures kept for reuse (at most kCachedRuns of them).
  [[nodiscard]] std::size_t cachedBytes() const { return cachedBytes_; }
  static constexpr std::size_t kCachedRuns = 1024;

 private:
  struct Font;
  Font& font(int pixelSize, bool bold);

  std::string folder_;
  std::unordered_map<int, std::unique_ptr<Font>> fonts_;  // key: size * 2 + bold
  // Most recently used first; the map points into the list.
  using Entry = std::pair<std::string, PixelSurface>;
  std::list<Entry> recent_;
  std::unordered_map<std::string, std::list<Entry>::iterator> byKey_;
  std::size_t cachedBytes_ = 0;
  PixelSurface empty_;
};

}  // namespace tp::engine
