/*
 * Renders a World into a PixelSurface on the CPU. render clears the frame, sets the unit-to-pixel
 * scales that quadOf relies on, and walks the object tree; drawObject passes opacity and clip box
 * down and draws an object's images and texts before its children. drawImage fetches a picture at
 * the drawn size from a least-recently-used cache that outlives the frame, then either copies
 * texels (upright) or filters them (turned). drawText wraps words itself and blends glyph runs
 * through paint::mask.
 */
#include "engine/render/SoftwareRenderer.hpp"

#include "engine/render/FontLibrary.hpp"
#include "engine/render/Paint.hpp"
#include "engine/render/SpriteSource.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <cmath>

namespace tp::engine {
namespace {

// Sprite pictures kept between frames, in bytes: every picture of a full screen several times
// over (a full-screen felt at 1080 x 1920 is 8 MB). Sizes seen only while an object grows or
// turns are dropped first, being the least recently used.

std::uint8_t toByte(float value) {
  // Out-of-range values are clamped first, so the cast cannot wrap; 0.5 becomes 128.
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

Pixel toPixel(Color colour, float alpha) {
  return packPixel(toByte(colour.r), toByte(colour.g), toByte(colour.b), toByte(colour.a * alpha));
}

struct PixelPoint {
  float x;
  float y;
};

// One line of laid-out text: its pieces (words in one weight) at x offsets from its start.
struct TextPiece {
  // Words are measured and rendered one by one, so each piece keeps its own weight and offset.
  std::string text;
  bool bold;
  int x;
};
struct TextLine {
  std::vector<TextPiece> pieces;
  // Pixels from the line's start to the end of its last piece, without a trailing space; alignment
  // uses it.
  int width = 0;
};

// The picture at a point between texel centres (fx, fy in texels, centres at .5 less), the
// four neighbours weighted by distance and by their alpha; outside the picture is clear, so a
// turned card gets soft edges.
Pixel sampleBilinear(const PixelSurface& picture, float fx, float fy) {
  // floor, not a plain cast, so that -0.3 gives texel -1 with fraction 0.7 instead of texel 0.
  const int x0 = static_cast<int>(std::floor(fx));
  const int y0 = static_cast<int>(std::floor(fy));
  const float ax = fx - static_cast<float>(x0);
  const float ay = fy - static_cast<float>(y0);
  if (x0 >= 0 && y0 >= 0 && x0 + 1 < picture.width() && y0 + 1 < picture.height()) {
    // Inside the picture, the common cases: a flat area, and four opaque texels (no alpha weights).
    const Pixel* top = picture.row(y0) + x0;
    const Pixel* bottom = picture.row(y0 + 1) + x0;
    if (top[0] == top[1] && top[0] == bottom[0] && top[0] == bottom[1]) return top[0];
    // The AND of four alphas is 255 only when all four are 255.
    if (((top[0] & top[1] & bottom[0] & bottom[1]) >> 24) == 255) {
      // Weights in 1/256 steps, applied across and then down, so the sum is scaled by 65536 and
      // 32768 rounds it. Texels 100 and 200 at ax = 0.25 give wx = 64 and upper = 32000, which is
      // 125 x 256.
      const auto wx = static_cast<unsigned>(ax * 256.0f);
      const auto wy = static_cast<unsigned>(ay * 256.0f);
      auto mix = [&](int shift) {
        auto c = [shift](Pixel p) { return (p >> shift) & 0xFFu; };
        const unsigned upper = c(top[0]) * (256 - wx) + c(top[1]) * wx;
        const unsigned lower = c(bottom[0]) * (256 - wx) + c(bottom[1]) * wx;
        return static_cast<std::uint8_t>((upper * (256 - wy) + lower * wy + 32768) >> 16);
      };
      return packPixel(mix(16), mix(8), mix(0));
    }
  }
  float a = 0, r = 0, g = 0, b = 0;
  auto add = [&](int x, int y, float weight) {
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) return;
    const Pixel texel = picture.row(y)[x];
    // Weighting colour by alpha keeps the colour of clear texels out of the result. Opaque red and
    // a clear texel at half weight each give a = 127.5 and r / a = 255: full red at alpha 128.
    const float wa = weight * static_cast<float>(alphaOf(texel));
    a += wa;
    r += wa * static_cast<float>(redOf(texel));
    g += wa * static_cast<float>(greenOf(texel));
    b += wa * static_cast<float>(blueOf(texel));
  };
  add(x0, y0, (1 - ax) * (1 - ay));
  add(x0 + 1, y0, ax * (1 - ay));
  add(x0, y0 + 1, (1 - ax) * ay);
  add(x0 + 1, y0 + 1, ax * ay);
  // Nearly clear results become fully clear, which also keeps a zero out of the divisions.
  if (a <= 0.5f) return 0;
  return packPixel(static_cast<std::uint8_t>(r / a + 0.5f), static_cast<std::uint8_t>(g / a + 0.5f),
                   static_cast<std::uint8_t>(b / a + 0.5f), static_cast<std::uint8_t>(std::min(255.0f, a + 0.5f)));
}

}  // namespace

// An object's rectangle in pixels: origin at its lower-left corner, `u` along its bottom edge,
// `v` up its left edge (both in pixels, y down), and the inverse map from pixels to (u, v).
struct SoftwareRenderer::Quad {
  PixelPoint origin{};
  PixelPoint u{};
  PixelPoint v{};
  // Elements 0 and 1 turn a pixel offset into u, 2 and 3 into v.
  float inverse[4] = {0, 0, 0, 0};
  // Stays false for an object collapsed to a line or point, whose map has no inverse; the box then
  // stays empty.
  bool valid = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel box around the corners, end exclusive

  // Edge lengths rather than box sizes, so turning an object does not change them.
  [[nodiscard]] float widthPixels() const { return std::hypot(u.x, u.y); }
  [[nodiscard]] float heightPixels() const { return std::hypot(v.x, v.y); }
  // (u, v) in 0..1 of a pixel centre.
  void unitAt(float px, float py, float& outU, float& outV) const {
    // Results are not clamped: a value outside 0..1 tells the caller that the pixel lies outside
    // the object.
    const float dx = px - origin.x;
    const float dy = py - origin.y;
    outU = inverse[0] * dx + inverse[1] * dy;
    outV = inverse[2] * dx + inverse[3] * dy;
  }
};

// `sprites` may be null; images are then drawn as flat colour.
SoftwareRenderer::SoftwareRenderer(FontLibrary& fonts, SpriteSource* sprites, int width, int height)
    : fonts_(fonts), sprites_(sprites), surface_(width, height) {}

void SoftwareRenderer::resize(int width, int height) {
  // The same size keeps the current pixels and allocation; a new size starts clear.
  if (width != surface_.width() || height != surface_.height()) surface_ = PixelSurface(width, height);
}

void SoftwareRenderer::render(const World& world) {
  drawCount_ = 0;
  // Forces the frame opaque whatever the background's alpha, so blendOver takes its opaque branch
  // and the frame stays opaque.
  surface_.fill(toPixel(background, 1.0f) | 0xFF000000u);
  const Vec2 screen = world.screenSize();
  // The scales divide by the screen size. The frame is already cleared, so a world without a size
  // shows the background.
  if (screen.x <= 0 || screen.y <= 0 || surface_.empty()) return;
  scaleX_ = static_cast<float>(surface_.width()) / screen.x;
  scaleY_ = static_cast<float>(surface_.height()) / screen.y;
  const Clip whole{0, 0, surface_.width(), surface_.height()};
  for (std::size_t i = 0; i < world.rootCount(); ++i) drawObject(world.root(i), 1.0f, whole);
}

SoftwareRenderer::Quad SoftwareRenderer::quadOf(const GameObject& object) const {
  const auto corners = object.transform().worldCorners();  // ll, ul, ur, lr
  const float height = static_cast<float>(surface_.height());
  // World y runs up and pixel y down, hence the flip: at height 1920 and scale 2, y = 100 lands on
  // 1720.
  auto toPixels = [&](Vec2 p) { return PixelPoint{p.x * scaleX_, height - p.y * scaleY_}; };
  Quad quad;
  const PixelPoint ll = toPixels(corners[0]);
  const PixelPoint ul = toPixels(corners[1]);
  const PixelPoint lr = toPixels(corners[3]);
  quad.origin = ll;
  quad.u = {lr.x - ll.x, lr.y - ll.y};
  quad.v = {ul.x - ll.x, ul.y - ll.y};
  // Negative for an ordinary upright object, because v points up while y runs down; the test
  // therefore uses the absolute value. For 200 x 100 pixels, det = 200 * -100 = -20000, inverse[0]
  // = -100 / -20000 = 1/200 and inverse[3] = 200 / -20000 = -1/100, so 50 pixels up gives v = 0.5.
  const float det = quad.u.x * quad.v.y - quad.v.x * quad.u.y;
  if (std::fabs(det) < 1e-6f) return quad;
  quad.inverse[0] = quad.v.y / det;
  quad.inverse[1] = -quad.v.x / det;
  quad.inverse[2] = -quad.u.y / det;
  quad.inverse[3] = quad.u.x / det;
  float minX = ll.x, maxX = ll.x, minY = ll.y, maxY = ll.y;
  for (const Vec2& corner : corners) {
    const PixelPoint p = toPixels(corner);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // The pixels whose centres lie in the box.
  quad.x0 = static_cast<int>(std::ceil(minX - 0.5f));
  // Start and end round the same way, so boxes with a common edge neither overlap nor leave a gap.
  // An edge at 10.2 gives 10 and one at 20.5 gives 20.
  quad.y0 = static_cast<int>(std::ceil(minY - 0.5f));
  quad.x1 = static_cast<int>(std::ceil(maxX - 0.5f));
  quad.y1 = static_cast<int>(std::ceil(maxY - 0.5f));
  quad.valid = true;
  return quad;
}

// Opacity and clip are passed by value, so what one object changes reaches its own subtree and not
// its siblings. Each early return drops the whole subtree.
void SoftwareRenderer::drawObject(const GameObject& object, float alpha, Clip clip) {
  if (!object.activeInHierarchy()) return;
  if (const auto* group = object.getComponent<CanvasGroup>(); group != nullptr && group->isActiveAndEnabled()) {
    // Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
    alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
  }
  if (alpha <= 0.0f) return;
  const Quad quad = quadOf(object);
  if (const auto* mask = object.getComponent<RectMask>(); mask != nullptr && mask->isActiveAndEnabled()) {
    // The clip is an upright pixel box, so a turned mask clips to the box around its corners. It
    // applies to the object's own components as well as its children.
    clip = {std::max(clip.x0, quad.x0), std::max(clip.y0, quad.y0), std::min(clip.x1, quad.x1),
            std::min(clip.y1, quad.y1)};
    if (!quad.valid || clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  }
  // A collapsed object draws nothing itself, but its children are still visited, having corners of
  // their own.
  if (quad.valid) {
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
      const Component& component = object.component(i);
      if (const auto* image = dynamic_cast<const Image*>(&component); image != nullptr && image->isActiveAndEnabled()) {
        drawImage(*image, quad, alpha, clip);
      } else if (const auto* text = dynamic_cast<const Text*>(&component);
                 text != nullptr && text->isActiveAndEnabled()) {
        drawText(*text, quad, alpha, clip);
      }
    }
  }
  for (std::size_t i = 0; i < object.childCount(); ++i) drawObject(object.child(i), alpha, clip);
}

const PixelSurface* SoftwareRenderer::sprite(const std::string& name, int width, int height) {
  if (sprites_ == nullptr || name.empty() || width <= 0 || height <= 0) return nullptr;
  // The size is part of the key because pictures are drawn for one exact size: "card" at 120 x 180
  // is "card|120|180".
  std::string key = name + '|' + std::to_string(width) + '|' + std::to_string(height);
  if (auto found = spritesByKey_.find(key); found != spritesByKey_.end()) {
    // Moves the entry to the front as most recently used. splice relinks the node, so the iterator
    // in the map stays valid.
    recentSprites_.splice(recentSprites_.begin(), recentSprites_, found->second);
    const PixelSurface& cached = found->second->second;
    return cached.empty() ? nullptr : &cached;
  }
  PixelSurface picture(width, height);
  // A failed draw is cached as an empty picture, so the same sprite is not attempted again on each
  // frame while the entry lasts.
  if (!sprites_->draw(name, picture)) picture = PixelSurface();
  spriteBytes_ += picture.byteSize();
  // The list keeps a copy of the key so that eviction can find the map entry; the original is
  // moved only afterwards.
  recentSprites_.emplace_front(key, std::move(picture));
  spritesByKey_.emplace(std::move(key), recentSprites_.begin());
  // Drops from the least recently used end but keeps the new picture even if it alone exceeds the
  // limit, since its address is returned. That address holds until a later call evicts the entry.
  while (spriteBytes_ > kSpriteCacheBytes && recentSprites_.size() > 1) {
    spriteBytes_ -= recentSprites_.back().second.byteSize();
    // Must precede pop_back, as the key is read from the node being dropped.
    spritesByKey_.erase(recentSprites_.back().first);
    recentSprites_.pop_back();
  }
  const PixelSurface& drawn = recentSprites_.front().second;
  return drawn.empty() ? nullptr : &drawn;
}

void SoftwareRenderer::drawImage(const Image& image, const Quad& quad, float alpha, Clip clip) {
  const Pixel tint = toPixel(image.color, alpha);
  if (alphaOf(tint) == 0) return;
  // The sprite is requested at the size it covers on screen, at least one texel each way, so
  // upright drawing needs little or no scaling.
  const int spriteWidth = std::max(1, static_cast<int>(std::lround(quad.widthPixels())));
  const int spriteHeight = std::max(1, static_cast<int>(std::lround(quad.heightPixels())));
  const PixelSurface* picture = sprite(image.sprite, spriteWidth, spriteHeight);
  const float fill = image.fillAmount();
  const int x0 = std::max(quad.x0, clip.x0);
  const int x1 = std::min(quad.x1, clip.x1);
  const int y0 = std::max(quad.y0, clip.y0);
  const int y1 = std::min(quad.y1, clip.y1);
  if (x0 >= x1 || y0 >= y1 || fill <= 0.0f) return;
  ++drawCount_;
  const unsigned tr = redOf(tint), tg = greenOf(tint), tb = blueOf(tint), ta = alphaOf(tint);
  // White tint at any alpha leaves the texel colours unchanged, so `put` can skip the channel
  // products; fully opaque white also allows a plain copy of opaque texels.
  const bool plainTint = (tint | 0xFF000000u) == 0xFFFFFFFFu;
  const bool opaqueTint = plainTint && ta == 255;
  auto put = [&](Pixel& target, Pixel source) {
    if (opaqueTint && alphaOf(source) == 255) {
      target = source;
      return;
    }
    // The product is folded into the source alpha because blendOver expects it already scaled.
    const unsigned sa = alphaOf(source) * ta / 255;
    if (sa == 0) return;
    if (plainTint) {
      target = blendOver(target, (source & 0x00FFFFFFu) | (sa << 24));
    } else {
      target = blendOver(
          target, packPixel(static_cast<std::uint8_t>(redOf(source) * tr / 255),
                            static_cast<std::uint8_t>(greenOf(source) * tg / 255),
                            static_cast<std::uint8_t>(blueOf(source) * tb / 255), static_cast<std::uint8_t>(sa)));
    }
  };
  const float stepU = quad.inverse[0];  // change of (u, v) for one pixel to the right
  const float stepV = quad.inverse[2];
  // Upright pictures are drawn texel for texel; turned ones are filtered.
  const bool turned = std::fabs(quad.u.y) > 0.01f || std::fabs(quad.v.x) > 0.01f;
  // Half a texel in (u, v) units, 0.005 for a 100-texel width. It admits pixels just past the
  // left, top and bottom edges of a turned picture, where sampleBilinear fades towards clear.
  const float marginU = turned && picture != nullptr ? 0.5f / static_cast<float>(picture->width()) : 0.0f;
  const float marginV = turned && picture != nullptr ? 0.5f / static_cast<float>(picture->height()) : 0.0f;
  if (picture != nullptr && !turned) {
    drawUpright(*picture, quad, fill, {x0, y0, x1, y1}, put);
    return;
  }
  for (int y = y0; y < y1; ++y) {
    Pixel* row = surface_.row(y);
    float u = 0;
    float v = 0;
    // Worked out afresh for each row, then advanced by adding steps, so rounding errors do not
    // build up from row to row.
    quad.unitAt(static_cast<float>(x0) + 0.5f, static_cast<float>(y) + 0.5f, u, v);
    for (int x = x0; x < x1; ++x, u += stepU, v += stepV) {
      if (u < -marginU || u >= fill + marginU || v < -marginV || v >= 1.0f + marginV) continue;
      if (picture == nullptr) {
        row[x] = blendOver(row[x], tint);
      } else if (u < fill) {
        // Subtracting 0.5 puts texel centres on whole numbers: u = 0.25 of 100 texels gives 24.5.
        // v is flipped because it runs up while rows run down.
        put(row[x], sampleBilinear(*picture, u * picture->width() - 0.5f, (1.0f - v) * picture->height() - 0.5f));
      }
    }
  }
}

template <class Put>
void SoftwareRenderer::drawUpright(const PixelSurface& picture, const Quad& quad, float fill, Clip box,
                                   const Put& put) {
  // Upright (possibly mirrored or scaled): which texel column each pixel column shows is worked
  // out once, so the inner loop only looks up and blends.
  columns_.resize(static_cast<std::size_t>(box.x1 - box.x0));
  for (int x = box.x0; x < box.x1; ++x) {
    float u = 0;
    float v = 0;
    quad.unitAt(static_cast<float>(x) + 0.5f, static_cast<float>(box.y0) + 0.5f, u, v);
    // -1 marks columns outside the object or beyond the fill. u = 0.5 of 120 texels gives column
    // 60; the min guards against rounding up to the width.
    columns_[static_cast<std::size_t>(x - box.x0)] =
        u < 0.0f || u >= fill ? -1 : std::min(picture.width() - 1, static_cast<int>(u * picture.width()));
  }
  for (int y = box.y0; y < box.y1; ++y) {
    float u = 0;
    float v = 0;
    quad.unitAt(static_cast<float>(box.x0) + 0.5f, static_cast<float>(y) + 0.5f, u, v);
    if (v < 0.0f || v >= 1.0f) continue;
    const Pixel* source = picture.row(std::min(picture.height() - 1, static_cast<int>((1.0f - v) * picture.height())));
    Pixel* row = surface_.row(y);
    for (int x = box.x0; x < box.x1; ++x) {
      const int column = columns_[static_cast<std::size_t>(x - box.x0)];
      if (column >= 0) put(row[x], source[column]);
    }
  }
}

void SoftwareRenderer::drawText(const Text& text, const Quad& quad, float alpha, Clip clip) {
  const Pixel colour = toPixel(text.color, alpha);
  if (alphaOf(colour) == 0) return;
  const float unitsHigh = text.gameObject().transform().rect().height;
  // Pixels per unit taken from the drawn height, so scaling of the object reaches the text: 50
  // units drawn 100 pixels high turn font size 24 into 48.
  const float scale = unitsHigh > 0 ? quad.heightPixels() / unitsHigh : scaleY_;
  const int pixelSize = static_cast<int>(std::lround(static_cast<float>(text.fontSize) * scale));
  if (pixelSize < 1) return;
  const int boxWidth = static_cast<int>(std::lround(quad.widthPixels()));
  const int spaceWidth = fonts_.measure(" ", pixelSize, false);

  // Words are wrapped to the box; a word wider than the box gets a line of its own.
  std::vector<TextLine> lines(1);
  // A pending space gets its width only when another word follows on the same line, so repeated
  // spaces collapse into one and line ends carry none.
  bool spaceBefore = false;
  auto place = [&](std::string word, bool bold) {
    const int width = fonts_.measure(word, pixelSize, bold);
    TextLine* line = &lines.back();
    int x = line->width + (spaceBefore && !line->pieces.empty() ? spaceWidth : 0);
    // With a 200-pixel box, a line of 150, a space of 10 and a word of 60, x is 160 and 220
    // exceeds 200, so the word opens a new line at 0. The pointer is fetched again because growing
    // the vector may move its lines.
    if (!line->pieces.empty() && x + width > boxWidth) {
      lines.emplace_back();
      line = &lines.back();
      x = 0;
    }
    line->pieces.push_back({std::move(word), bold, x});
    line->width = x + width;
    spaceBefore = false;
  };
  for (const TextRun& run : text.runs()) {
    std::string word;
    for (const char c : run.text) {
      if (c == ' ' || c == '\n') {
        // The end of a run also ends a word, so a word split between two weights becomes two
        // pieces placed without a gap.
        if (!word.empty()) place(std::move(word), run.bold);
        word.clear();
        // Every newline adds a line, so consecutive ones leave blank lines that still count in the
        // block height.
        if (c == '\n') lines.emplace_back();
        spaceBefore = c == ' ';
      } else {
        word += c;
      }
    }
    if (!word.empty()) place(std::move(word), run.bold);
  }
  ++drawCount_;
  const FontLibrary::Metrics metrics = fonts_.metrics(pixelSize, false);
  const int blockHeight = static_cast<int>(lines.size()) * metrics.lineSkip;
  const float centreY = (quad.y0 + quad.y1) * 0.5f;
  // The block is centred vertically on the object's pixel box: for 100 to 200 and two lines of 30,
  // top is 120.
  int top = static_cast<int>(std::lround(centreY - blockHeight * 0.5f));
  for (const TextLine& line : lines) {
    int left = quad.x0;
    // A 150-pixel line in a 200-pixel box starts 25 in; a line wider than the box gets a negative
    // offset and overhangs both sides.
    if (text.alignment == Text::Align::Center) left += (boxWidth - line.width) / 2;
    if (text.alignment == Text::Align::Right) left += boxWidth - line.width;
    for (const TextPiece& piece : line.pieces) {
      const PixelSurface& run = fonts_.render(piece.text, pixelSize, piece.bold);
      // Limited by the inherited clip and not by the object's own box, so long text may run past
      // it unless a RectMask applies.
      paint::mask(surface_, run, left + piece.x, top, colour, clip.x0, clip.y0, clip.x1, clip.y1);
    }
    top += metrics.lineSkip;
  }
}

}  // namespace tp::engine
