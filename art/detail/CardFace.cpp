/*
 * Paints card faces, the card back and the wild joker's badge, with measures taken mostly as
 * shares of the target's size. A face starts as a blank card; then the code's two characters
 * choose between the printed joker, a framed court card and a plain card with one large suit sign.
 * Later shapes cover earlier ones, so the order of the paint calls is part of the picture. Nothing
 * is kept between calls.
 */
#include "art/detail/CardFace.hpp"

#include "engine/render/FontLibrary.hpp"
#include "engine/render/Paint.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace tp::art::detail {
namespace {

using tp::engine::packPixel;
using tp::engine::Pixel;
namespace paint = tp::engine::paint;

constexpr Pixel kPaper = packPixel(252, 250, 244);
constexpr Pixel kEdge = packPixel(160, 156, 148);
constexpr Pixel kRed = packPixel(196, 30, 44);
constexpr Pixel kBlack = packPixel(28, 28, 34);
constexpr Pixel kGold = packPixel(214, 170, 62);
constexpr Pixel kBackBlue = packPixel(28, 58, 120);
constexpr Pixel kBackLine = packPixel(70, 110, 180);

// Any character besides H, D and C gives the spade, so a wrong suit raises no error.
const char* suitGlyph(char suit) {
  switch (suit) {
    case 'H':
      return "\u2665";
    case 'D':
      return "\u2666";
    case 'C':
      return "\u2663";
    default:
      return "\u2660";
  }
}

std::string rankLabel(char rank) { return rank == 'T' ? "10" : std::string(1, rank); }

// Keeps text sizes at 1 or more on tiny cards: 0.3 becomes 1, and 14.6 becomes 15.
int px(float value) { return std::max(1, static_cast<int>(std::lround(value))); }

void drawBlank(tp::engine::PixelSurface& target) {
  const float w = static_cast<float>(target.width());
  const float h = static_cast<float>(target.height());
  const float radius = std::min(w, h) * 0.08f;
  // The paper lies one pixel inside the edge colour, which stays visible as a thin rim. Taking one
  // off the radius as well keeps the two corner curves parallel.
  paint::fillRoundedRect(target, 0, 0, w, h, radius, kEdge);
  paint::fillRoundedRect(target, 1, 1, w - 2, h - 2, radius - 1, kPaper);
}

// The printed joker: a gold star, the word down the side in both corners.
void drawPrintedJoker(tp::engine::PixelSurface& target, tp::engine::FontLibrary& fonts) {
  const float w = static_cast<float>(target.width());
  const float h = static_cast<float>(target.height());
  std::vector<paint::Point> star;
  const float cx = w * 0.5f, cy = h * 0.52f, outer = std::min(w, h) * 0.32f, inner = outer * 0.45f;
  for (int i = 0; i < 10; ++i) {
    // Starts straight up and turns 36 degrees a step. Even steps are tips and odd ones notches,
    // which makes five of each.
    const float angle = static_cast<float>(-M_PI / 2 + i * M_PI / 5);
    const float r = i % 2 == 0 ? outer : inner;
    star.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
  }
  paint::fillPolygon(target, star, kGold);
  const int letterSize = px(h * 0.1f);
  const std::string word = "JOKER";
  for (std::size_t i = 0; i < word.size(); ++i) {
    const std::string letter(1, word[i]);
    const float y = h * 0.06f + static_cast<float>(i) * letterSize * 1.0f;
    paint::text(target, fonts, letter, letterSize, true, w * 0.12f, y + letterSize * 0.5f, kRed, paint::Anchor::Centre);
    // Mirrors the left column's heights, so this word starts at the bottom and runs upwards. On a
    // card 300 high the letters centre at 33, 63, ... on the left and at 267, 237, ... here.
    paint::text(target, fonts, letter, letterSize, true, w * 0.88f, h - y - letterSize * 0.5f, kBlack,
                paint::Anchor::Centre);
  }
  paint::text(target, fonts, "\u2605", px(h * 0.14f), false, cx, cy, packPixel(255, 240, 200), paint::Anchor::Centre);
}

}  // namespace

void drawCardFace(tp::engine::PixelSurface& target, tp::engine::FontLibrary& fonts, std::string_view code) {
  drawBlank(target);
  // Must come before the rank is read: "JJ" would otherwise be drawn as a jack with a spade. The
  // code needs at least two characters, which is not checked here.
  if (code[0] == 'J' && code[1] == 'J') {
    drawPrintedJoker(target, fonts);
    return;
  }
  const float w = static_cast<float>(target.width());
  const float h = static_cast<float>(target.height());
  const char rank = code[0];
  const char suit = code[1];
  const Pixel ink = suit == 'H' || suit == 'D' ? kRed : kBlack;
  const std::string label = rankLabel(rank);
  const char* glyph = suitGlyph(suit);

  // Corner indices, upright in both corners so a fanned hand reads from either end.
  const int rankSize = px(h * 0.2f);
  const int smallSuit = px(h * 0.14f);
  const float cornerX = w * 0.2f;
  paint::text(target, fonts, label, rankSize, true, cornerX, h * 0.13f, ink, paint::Anchor::Centre);
  paint::text(target, fonts, glyph, smallSuit, false, cornerX, h * 0.3f, ink, paint::Anchor::Centre);

  const bool court = rank == 'J' || rank == 'Q' || rank == 'K';
  // The middle picture sits right of and below the card's centre to leave room for the corner
  // index. The court frame spans 0.32 to 0.84 of the width and 0.37 to 0.87 of the height.
  const float cx = w * 0.58f, cy = h * 0.62f;
  if (court) {
    const float fw = w * 0.52f, fh = h * 0.5f;
    paint::fillRoundedRect(target, cx - fw / 2, cy - fh / 2, fw, fh, w * 0.05f, packPixel(250, 236, 200));
    paint::strokeRoundedRect(target, cx - fw / 2, cy - fh / 2, fw, fh, w * 0.05f, std::max(1.0f, w * 0.02f), kGold);
    paint::text(target, fonts, label, px(h * 0.3f), true, cx, cy - fh * 0.1f, ink, paint::Anchor::Centre);
    paint::text(target, fonts, glyph, px(h * 0.16f), false, cx, cy + fh * 0.3f, ink, paint::Anchor::Centre);
  } else {
    paint::text(target, fonts, glyph, px(h * 0.46f), false, cx, cy, ink, paint::Anchor::Centre);
  }
}

void drawCardBack(tp::engine::PixelSurface& target) {
  const float w = static_cast<float>(target.width());
  const float h = static_cast<float>(target.height());
  const float radius = std::min(w, h) * 0.08f;
  // The same edge and paper as drawBlank, so faces and backs share one outline; change both
  // together.
  paint::fillRoundedRect(target, 0, 0, w, h, radius, kEdge);
  paint::fillRoundedRect(target, 1, 1, w - 2, h - 2, radius - 1, kPaper);
  const float inset = std::max(2.0f, w * 0.07f);
  tp::engine::PixelSurface pattern(std::max(1, static_cast<int>(w - 2 * inset)),
                                   std::max(1, static_cast<int>(h - 2 * inset)));
  pattern.fill(kBackBlue);
  // A lattice of diagonal lines, then a gold diamond in the middle.
  const float step = std::max(4.0f, w * 0.12f);
  for (int y = 0; y < pattern.height(); ++y) {
    for (int x = 0; x < pattern.width(); ++x) {
      const float a = std::fmod(static_cast<float>(x + y), step);
      // x - y can be negative, and fmod would then return a negative remainder, which passes the <
      // 1.2 test and floods that area with line colour. Adding 4 times the height keeps it
      // positive.
      const float b = std::fmod(static_cast<float>(x - y + 4 * pattern.height()), step);
      if (a < 1.2f || b < 1.2f) pattern.row(y)[x] = kBackLine;
    }
  }
  const float pw = static_cast<float>(pattern.width()), ph = static_cast<float>(pattern.height());
  paint::fillPolygon(pattern, {{pw / 2, ph * 0.3f}, {pw * 0.8f, ph / 2}, {pw / 2, ph * 0.7f}, {pw * 0.2f, ph / 2}},
                     kGold);
  const int ox = static_cast<int>(inset), oy = static_cast<int>(inset);
  // The bounds matter on tiny targets, where an inset of at least 2 and a pattern of at least 1
  // pixel may not fit.
  for (int y = 0; y < pattern.height() && y + oy < target.height(); ++y) {
    for (int x = 0; x < pattern.width() && x + ox < target.width(); ++x) target.row(y + oy)[x + ox] = pattern.row(y)[x];
  }
}

void drawJokerMark(tp::engine::PixelSurface& target, tp::engine::FontLibrary& fonts) {
  const float w = static_cast<float>(target.width());
  const float h = static_cast<float>(target.height());
  const float r = std::min(w, h) * 0.5f;
  paint::fillCircle(target, w / 2, h / 2, r, kGold);
  // Leaves a fifth of the radius showing as a gold rim.
  paint::fillCircle(target, w / 2, h / 2, r * 0.8f, kRed);
  paint::text(target, fonts, "J", px(r * 1.1f), true, w / 2, h / 2, packPixel(255, 255, 255), paint::Anchor::Centre);
}

}  // namespace tp::art::detail
