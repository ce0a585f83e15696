#pragma once

#include "engine/render/PixelSurface.hpp"
#include "engine/scene/Renderer.hpp"
#include "engine/ui/Color.hpp"

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace tp::engine {

class FontLibrary;
class GameObject;
class Image;
class SpriteSource;
class Text;

// Draws the object tree into a picture in memory, the same way offscreen (a PNG of a screen,
// snapshots) and in a window (which shows the picture). Screen units map to pixels by the
// ratio of the surface to the world's screen size.
//
// Draws:
// - every active object in tree order (children above their parent, later siblings above
//   earlier ones), each of its enabled graphics in component order;
// - Image: its sprite from the SpriteSource drawn for the shown size, tinted by the colour,
//   cut at fillAmount from the left; no sprite (or an unknown one): a box in the colour;
//   rotated and scaled transforms are followed;
// - Text: bold runs, words wrapped to the rectangle's width, aligned left / centre / right,
//   the block centred vertically; size follows the object's scale (not its rotation);
// - RectMask: the subtree is clipped to the mask's on-screen box;
// - CanvasGroup: alpha multiplies the opacity of the subtree.
// Thread safety: main thread only.
class SoftwareRenderer final : public Renderer {
 public:
  // `sprites` may be null: every Image is then a plain box.
  SoftwareRenderer(FontLibrary& fonts, SpriteSource* sprites, int width, int height);

  Color background{0.0f, 0.0f, 0.0f, 1.0f};

  void resize(int width, int height);
  void render(const World& world) override;
  [[nodiscard]] const PixelSurface& surface() const { return surface_; }
  // Graphics drawn by the last render (for diagnostics and benchmarks).
  [[nodiscard]] int lastDrawCount() const { return drawCount_; }
  // Bytes of the sprite pictures kept for reuse (at most kSpriteCacheBytes, beyond one
  // picture larger than that).
  [[nodiscard]] std::size_t spriteCacheBytes() const { return spriteBytes_; }
  static constexpr std::size_t kSpriteCacheBytes = 24u << 20;

 private:
  struct Clip {
    int x0, y0, x1, y1;
  };
  struct Quad;

  void drawObject(const GameObject& object, float alpha, Clip clip);
  void drawImage(const Image& image, const Quad& quad, float alpha, Clip clip);
  template <class Put>
  void drawUpright(const PixelSurface& picture, const Quad& quad, float fill, Clip box, const Put& put);
  void drawText(const Text& text, const Quad& quad, float alpha, Clip clip);
  [[nodiscard]] Quad quadOf(const GameObject& object) const;
  const PixelSurface* sprite(const std::string& name, int width, int height);

  FontLibrary& fonts_;
  SpriteSource* sprites_;
  PixelSurface surface_;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  int drawCount_ = 0;
  std::vector<int> columns_;  // texel column of each pixel column of the image being drawn
  // Sprite pictures by "name|width|height", most recently used first; a missing picture is
  // kept as an empty one so the source is not asked again.
  using CachedSprite = std::pair<std::string, PixelSurface>;
  std::list<CachedSprite> recentSprites_;
  std::unordered_map<std::string, std::list<CachedSprite>::iterator> spritesByKey_;
  std::size_t spriteBytes_ = 0;
};

}  // namespace tp::engine
