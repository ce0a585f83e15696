/*
 * Turns a picture name into pixels: draw() asks knows() about the name, then runs one branch of a
 * long chain that paints into the caller's surface at whatever size it has. Measures are mostly
 * shares of the target's width, height or shorter side, with lower limits where a thin stroke or a
 * small surface could vanish. Card faces, the card back and the joker badge come from art/detail,
 * the rest from the helpers here. The helpers keep no state between calls; the font library held
 * by GameArt is shared by the pictures with text.
 */
#include "art/GameArt.hpp"

#include "art/detail/CardFace.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/Paint.hpp"
#include "rummy/rules/CardCode.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tp::art {
namespace {

using tp::engine::packPixel;
using tp::engine::Pixel;
using tp::engine::PixelSurface;
namespace paint = tp::engine::paint;

// The fixed names knows() accepts besides card codes, game icons and numbered avatars. Each needs
// its own branch in draw(), because a name listed here without one would paint nothing and still
// return true. The size 53 has to match the entries: too many do not compile, while too few leave
// empty names at the end, and knows("") would then be true.
constexpr std::array<std::string_view, 53> kWidgetNames = {"card_back",
                                                           "joker_mark",
                                                           "felt",
                                                           "chip",
                                                           "button",
                                                           "button_green",
                                                           "button_red",
                                                           "dialog_bg",
                                                           "toast_bg",
                                                           "panel",
                                                           "timer",
                                                           "loading",
                                                           "spinner",
                                                           "slider_bg",
                                                           "dropdown",
                                                           "input_bg",
                                                           "tile_bg",
                                                           "row_bg",
                                                           "tab_bg",
                                                           "tab",
                                                           "filter_bg",
                                                           "search_bar",
                                                           "play_btn",
                                                           "progress_back",
                                                           "progress_fill",
                                                           "coin",
                                                           "badge",
                                                           "back",
                                                           "close",
                                                           "refresh",
                                                           "link",
                                                           "video",
                                                           "stretch",
                                                           "avatar",
                                                           "avatar_generic",
                                                           "icon",
                                                           "card_border",
                                                           "card_selected",
                                                           "win_border",
                                                           "joker_glow",
                                                           "finish_slot",
                                                           "dropped_marker",
                                                           "clock_ring",
                                                           "checkbox",
                                                           "checkbox_tick",
                                                           "add_button",
                                                           "profile_bg",
                                                           "pot_bg",
                                                           "points_bg",
                                                           "holder_Valid",
                                                           "holder_SemiValid",
                                                           "holder_Invalid",
                                                           "table_bg"};

// A game's tile or round icon: "<game>_square", "<game>_round".
bool isGameIcon(std::string_view name) {
  // The name must be longer than the suffix, so "_round" alone is no icon while "x_round" is. The
  // same test keeps the subtraction from wrapping below zero. What stands before the suffix is not
  // checked.
  for (std::string_view suffix : {std::string_view("_square"), std::string_view("_round")}) {
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix) return true;
  }
  return false;
}

float w(const PixelSurface& s) { return static_cast<float>(s.width()); }
float h(const PixelSurface& s) { return static_cast<float>(s.height()); }

// The avatar number of "avatar_N", or -1.
int avatarNumber(std::string_view name) {
  // At most three characters may follow the prefix, so the highest number is 999, and
  // "avatar_generic" is turned away by its length. A minus is read as a sign, so "avatar_-5"
  // yields -5; callers therefore test for >= 0.
  constexpr std::string_view prefix = "avatar_";
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size() || name.size() > prefix.size() + 3)
    return -1;
  int number = -1;
  const auto digits = name.substr(prefix.size());
  // from_chars stops at the first character that is not a digit and still reports success, hence
  // the check that it reached the end: "avatar_12" gives 12, but "avatar_1x" stops after the 1 and
  // gives -1.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() ? number : -1;
}

void drawFelt(PixelSurface& target) {
  // A deep green, lighter in the middle, with a fine deterministic grain.
  const float cx = w(target) / 2, cy = h(target) * 0.45f;
  // The light is centred a little above the middle, so the bottom corners are the farthest points.
  // Dividing by that distance keeps t within 0..1 over the whole surface.
  const float reach = std::hypot(cx, h(target) - cy);
  std::uint32_t grain = 0x9E3779B9u;
  for (int y = 0; y < target.height(); ++y) {
    Pixel* row = target.row(y);
    for (int x = 0; x < target.width(); ++x) {
      grain = grain * 1664525u + 1013904223u;
      const float t = std::hypot(x - cx, y - cy) / reach;
      // Light falls with the square of the distance, from 1.0 at the centre to about 0.55 at the
      // bottom corners, and the grain adds 0 to 3 steps of 0.008. Green thus runs from about 61 to
      // 114, so the clamp only matters if these numbers change.
      const float light = 1.0f - 0.45f * t * t + static_cast<float>((grain >> 28) & 3u) * 0.008f;
      row[x] = packPixel(static_cast<std::uint8_t>(std::clamp(22 * light, 0.0f, 255.0f)),
                         static_cast<std::uint8_t>(std::clamp(112 * light, 0.0f, 255.0f)),
                         static_cast<std::uint8_t>(std::clamp(58 * light, 0.0f, 255.0f)));
    }
  }
}

void drawChip(PixelSurface& target) {
  const float cx = w(target) / 2, cy = h(target) / 2, r = std::min(w(target), h(target)) / 2;
  paint::fillCircle(target, cx, cy, r, packPixel(178, 24, 40));
  for (int i = 0; i < 6; ++i) {  // edge stripes
    const float a = static_cast<float>(i * M_PI / 3);
    const float sx = cx + r * 0.82f * std::cos(a), sy = cy + r * 0.82f * std::sin(a);
    paint::fillCircle(target, sx, sy, r * 0.13f, packPixel(245, 240, 230));
  }
  paint::strokeCircle(target, cx, cy, r * 0.62f, std::max(1.0f, r * 0.06f), packPixel(245, 240, 230));
  paint::fillCircle(target, cx, cy, r * 0.5f, packPixel(200, 40, 56));
}

// Takes the colours from the number alone. The background repeats every 8 numbers; the skin
// changes every 2 and also repeats after 8, so number 5 gets background 5 and skin 2, and so does
// 13. The number must not be negative, as the cast to an unsigned index would turn it into a huge
// one.
void drawAvatar(PixelSurface& target, int number) {
  static constexpr std::array<Pixel, 8> kBackgrounds = {
      packPixel(64, 120, 196), packPixel(196, 92, 64),  packPixel(72, 160, 110), packPixel(150, 84, 176),
      packPixel(210, 160, 48), packPixel(60, 150, 160), packPixel(180, 70, 120), packPixel(110, 110, 120)};
  static constexpr std::array<Pixel, 4> kSkins = {packPixel(240, 200, 170), packPixel(205, 150, 110),
                                                  packPixel(160, 110, 80), packPixel(110, 75, 55)};
  const float cx = w(target) / 2, cy = h(target) / 2, r = std::min(w(target), h(target)) / 2;
  paint::fillCircle(target, cx, cy, r, kBackgrounds[static_cast<std::size_t>(number) % kBackgrounds.size()]);
  const Pixel skin = kSkins[static_cast<std::size_t>(number / 2) % kSkins.size()];
  // Shoulders, cut by the circle's edge, then the head.
  PixelSurface body(target.width(), target.height());
  // The shoulders are a circle that runs past the avatar's rim, from 0.33 to 1.57 radii below the
  // centre. They get a surface of their own so the loop below can cut them; painted straight onto
  // the target they would stick out of the round background.
  paint::fillCircle(body, cx, cy + r * 0.95f, r * 0.62f, packPixel(245, 245, 250));
  paint::fillCircle(target, cx, cy - r * 0.15f, r * 0.36f, skin);
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      // The half pixel moves the test to the pixel's centre, and r - 1 leaves a ring of background
      // one pixel wide. The alpha test relies on a new surface starting out clear.
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      if (d < r - 1 && tp::engine::alphaOf(body.row(y)[x]) > 0) target.blend(x, y, body.row(y)[x]);
    }
  }
}

// Cuts a gradient to a rounded shape: the gradient gives the colour, and the alpha of the white
// shape says how much of it reaches the target. Both extra surfaces must have the target's size,
// since all three are used at the same x and y. The outline goes on last, over the cut edge.
void drawButton(PixelSurface& target, Pixel top, Pixel bottom) {
  PixelSurface gradient(target.width(), target.height());
  paint::verticalGradient(gradient, top, bottom);
  PixelSurface shape(target.width(), target.height());
  const float radius = std::min(w(target), h(target)) * 0.3f;
  paint::fillRoundedRect(shape, 0, 0, w(target), h(target), radius, packPixel(255, 255, 255));
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x)
      target.blend(x, y, gradient.row(y)[x], tp::engine::alphaOf(shape.row(y)[x]));
  }
  paint::strokeRoundedRect(target, 0, 0, w(target), h(target), radius, std::max(1.0f, h(target) * 0.04f),
                           packPixel(255, 255, 255, 90));
}

// The common body of the boxes in draw(). radiusShare is the corner radius as a share of the
// shorter side, and 0.5 makes the short ends half circles. The edge is 1.2% of the shorter side
// but at least one pixel: 250 gives 3, 40 gives 1.
void drawPanel(PixelSurface& target, Pixel fill, Pixel edge, float radiusShare) {
  const float radius = std::min(w(target), h(target)) * radiusShare;
  paint::fillRoundedRect(target, 0, 0, w(target), h(target), radius, fill);
  paint::strokeRoundedRect(target, 0, 0, w(target), h(target), radius,
                           std::max(1.0f, std::min(w(target), h(target)) * 0.012f), edge);
}

void drawSpinner(PixelSurface& target) {
  const float cx = w(target) / 2, cy = h(target) / 2, r = std::min(w(target), h(target)) / 2;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i * M_PI / 4);
    // Opacity climbs from 60 for the first dot to 60 + 7 * 25 = 235 for the last. That still fits
    // in a byte; more dots or a bigger step could wrap around.
    const auto alpha = static_cast<std::uint8_t>(60 + i * 25);
    paint::fillCircle(target, cx + r * 0.7f * std::cos(a), cy + r * 0.7f * std::sin(a), r * 0.16f,
                      packPixel(255, 255, 255, alpha));
  }
}

void drawDropdown(PixelSurface& target) {
  drawPanel(target, packPixel(250, 250, 252), packPixel(150, 150, 160), 0.15f);
  // The arrow sits half a height in from the right edge, however wide the box is. In a box of 200
  // by 50, s is 9 and the triangle spans x 166 to 184, its tip pointing down.
  const float s = h(target) * 0.18f, cx = w(target) - h(target) * 0.5f, cy = h(target) / 2;
  paint::fillPolygon(target, {{cx - s, cy - s * 0.5f}, {cx + s, cy - s * 0.5f}, {cx, cy + s * 0.7f}},
                     packPixel(60, 60, 70));
}

void drawCircleIcon(PixelSurface& target, Pixel fill) {
  const float r = std::min(w(target), h(target)) / 2;
  paint::fillCircle(target, w(target) / 2, h(target) / 2, r, fill);
}

// A stroke from a to b, `thickness` wide, as a thin polygon.
void line(PixelSurface& target, paint::Point a, paint::Point b, float thickness, Pixel colour) {
  // (nx, ny) is the direction turned by a right angle and scaled to half the thickness; adding and
  // subtracting it at both ends gives the corners. From (0,0) to (10,0) with thickness 2 they are
  // (0,1), (10,1), (10,-1) and (0,-1). The lower limit on length avoids a division by zero when a
  // equals b.
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::max(0.001f, std::hypot(dx, dy));
  const float nx = -dy / length * thickness / 2, ny = dx / length * thickness / 2;
  paint::fillPolygon(target, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
                     colour);
}

void drawGlyphIcon(PixelSurface& target, std::string_view name) {
  const float cx = w(target) / 2, cy = h(target) / 2, r = std::min(w(target), h(target)) / 2;
  const Pixel white = packPixel(255, 255, 255);
  const float t = std::max(1.5f, r * 0.16f);
  drawCircleIcon(target, packPixel(255, 255, 255, 40));
  // back, close and refresh carry their symbol as the button's caption: a round face only.
  if (name == "stretch") {
    for (float sx : {-1.0f, 1.0f}) {
      for (float sy : {-1.0f, 1.0f}) {
        line(target, {cx + sx * r * 0.2f, cy + sy * r * 0.2f}, {cx + sx * r * 0.55f, cy + sy * r * 0.55f}, t, white);
      }
    }
  }
}

void drawCoin(PixelSurface& target, tp::engine::FontLibrary& fonts) {
  const float cx = w(target) / 2, cy = h(target) / 2, r = std::min(w(target), h(target)) / 2;
  paint::fillCircle(target, cx, cy, r, packPixel(196, 140, 30));
  paint::fillCircle(target, cx, cy, r * 0.82f, packPixel(250, 200, 70));
  paint::text(target, fonts, "\u20B9", std::max(1, static_cast<int>(r * 1.1f)), true, cx, cy, packPixel(170, 110, 20),
              paint::Anchor::Centre);
}

// A game's picture: a fan of three cards on felt, square (a tile) or round.
void drawGameIcon(PixelSurface& target, tp::engine::FontLibrary& fonts, bool round) {
  const float side = std::min(w(target), h(target));
  if (round) {
    paint::fillCircle(target, w(target) / 2, h(target) / 2, side / 2, packPixel(22, 112, 58));
  } else {
    paint::fillRoundedRect(target, 0, 0, w(target), h(target), side * 0.08f, packPixel(22, 112, 58));
  }
  const int cw = std::max(1, static_cast<int>(side * 0.32f)), ch = std::max(1, static_cast<int>(side * 0.45f));
  const char* codes[] = {"QH", "KS", "AH"};
  for (int i = 0; i < 3; ++i) {
    // Each card gets a surface of its own, because drawCardFace fills the surface it is given from
    // edge to edge. Later cards lie over earlier ones, so the ace ends up on top.
    PixelSurface card(cw, ch);
    detail::drawCardFace(card, fonts, codes[i]);
    // Cards are spread by 0.45 of their width, and the outer two hang 0.06 of their height lower.
    // On a 200 pixel square, cards of 64 by 90 land at x 39, 68 and 96 and at y 60, 55 and 60.
    const int ox = static_cast<int>(w(target) / 2 - cw / 2 + (i - 1) * cw * 0.45f);
    const int oy = static_cast<int>(h(target) / 2 - ch / 2 + std::abs(i - 1) * ch * 0.06f);
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) target.blend(x + ox, y + oy, card.row(y)[x]);
    }
  }
}

}  // namespace

// Has to agree with draw(), which asks here first and has no branch for unknown names. The size
// test comes before the card check, so only names of two characters reach isValidCardCode.
bool GameArt::knows(std::string_view name) {
  if (isGameIcon(name)) return true;
  if (name.size() == 2 && Velmora::Rummy::isValidCardCode(name)) return true;
  if (avatarNumber(name) >= 0) return true;
  return std::find(kWidgetNames.begin(), kWidgetNames.end(), name) != kWidgetNames.end();
}

// Returns false, with the target untouched, for an empty surface as well as for an unknown name. A
// card code must have two characters because drawCardFace reads both without checking.
bool GameArt::draw(std::string_view name, PixelSurface& target) {
  if (target.empty() || !knows(name)) return false;
  if (name.size() == 2 && Velmora::Rummy::isValidCardCode(name)) {
    detail::drawCardFace(target, fonts_, name);
  } else if (isGameIcon(name)) {
    drawGameIcon(target, fonts_, name.substr(name.size() - 6) == "_round");
  } else if (name == "avatar" || name == "avatar_generic") {
    // The plain avatars are the same picture as "avatar_7": the grey background and the last skin
    // tone.
    drawAvatar(target, 7);
  } else if (name == "coin") {
    drawCoin(target, fonts_);
  } else if (name == "badge") {
    drawCircleIcon(target, packPixel(220, 40, 48));
  } else if (name == "back" || name == "close" || name == "refresh" || name == "stretch") {
    drawGlyphIcon(target, name);
  } else if (name == "card_border") {
    // The 0.08 corner share is the one the card faces and backs use, so the outline follows a
    // card's rounded corners.
    paint::strokeRoundedRect(target, 0, 0, w(target), h(target), std::min(w(target), h(target)) * 0.08f,
                             std::max(1.0f, w(target) * 0.015f), packPixel(120, 116, 108));
  } else if (name == "card_selected") {
    paint::fillRoundedRect(target, 0, 0, w(target), h(target), std::min(w(target), h(target)) * 0.08f,
                           packPixel(60, 140, 255, 70));
    paint::strokeRoundedRect(target, 0, 0, w(target), h(target), std::min(w(target), h(target)) * 0.08f,
                             std::max(2.0f, w(target) * 0.03f), packPixel(60, 140, 255));
  } else if (name == "win_border" || name == "clock_ring") {
    const float r = std::min(w(target), h(target)) / 2;
    const Pixel ring = name == "win_border" ? packPixel(250, 204, 92) : packPixel(92, 220, 120);
    paint::strokeCircle(target, w(target) / 2, h(target) / 2, r, std::max(2.0f, r * 0.1f), ring);
  } else if (name == "joker_glow") {
    const float r = std::min(w(target), h(target)) / 2;
    // Six faint discs on one centre, from the full radius down to a sixth of it. The outer ring
    // gets one layer and the middle all six, so the glow fades towards the rim.
    for (int i = 6; i >= 1; --i) {
      paint::fillCircle(target, w(target) / 2, h(target) / 2, r * static_cast<float>(i) / 6.0f,
                        packPixel(250, 204, 92, 22));
    }
  } else if (name == "finish_slot") {
    const float radius = std::min(w(target), h(target)) * 0.08f;
    paint::fillRoundedRect(target, 0, 0, w(target), h(target), radius, packPixel(0, 0, 0, 50));
    paint::strokeRoundedRect(target, 0, 0, w(target), h(target), radius, std::max(1.5f, w(target) * 0.02f),
                             packPixel(255, 255, 255, 120));
  } else if (name == "dropped_marker") {
    drawCircleIcon(target, packPixel(200, 40, 48, 220));
  } else if (name == "checkbox" || name == "checkbox_tick") {
    const float side = std::min(w(target), h(target));
    if (name == "checkbox") {
      drawPanel(target, packPixel(30, 35, 50), packPixel(200, 205, 220), 0.2f);
    } else {
      // The two strokes share the point (0.42, 0.75), the tick's lowest corner. Places count from
      // the top left in units of the shorter side: at 100 by 100 the tick runs (20,55), (42,75),
      // (80,25).
      line(target, {side * 0.2f, side * 0.55f}, {side * 0.42f, side * 0.75f}, side * 0.12f, packPixel(92, 220, 120));
      line(target, {side * 0.42f, side * 0.75f}, {side * 0.8f, side * 0.25f}, side * 0.12f, packPixel(92, 220, 120));
    }
  } else if (name == "add_button") {
    const float cx = w(target) / 2, cy = h(target) / 2, r = std::min(w(target), h(target)) / 2;
    drawCircleIcon(target, packPixel(40, 160, 80));
    line(target, {cx - r * 0.5f, cy}, {cx + r * 0.5f, cy}, r * 0.18f, packPixel(255, 255, 255));
    line(target, {cx, cy - r * 0.5f}, {cx, cy + r * 0.5f}, r * 0.18f, packPixel(255, 255, 255));
  } else if (name == "profile_bg") {
    drawCircleIcon(target, packPixel(20, 24, 34, 200));
  } else if (name == "pot_bg" || name == "points_bg" || name == "table_bg") {
    drawPanel(target, packPixel(10, 40, 24, 190), packPixel(250, 204, 92, 160), 0.35f);
  } else if (name == "holder_Valid" || name == "holder_SemiValid" || name == "holder_Invalid") {
    // The group's label: green when it counts, amber when it needs a life, red otherwise.
    const Pixel tone = name == "holder_Valid"       ? packPixel(30, 130, 70, 220)
                       : name == "holder_SemiValid" ? packPixel(180, 130, 30, 220)
                                                    : packPixel(170, 40, 40, 220);
    paint::fillRoundedRect(target, 0, 0, w(target), h(target), h(target) * 0.5f, tone);
  } else if (name == "link") {
    // A text link: the label alone, no background.
  } else if (name == "video") {
    target.fill(packPixel(0, 0, 0));
  } else if (name == "tile_bg" || name == "row_bg") {
    drawPanel(target, packPixel(44, 52, 74), packPixel(70, 80, 108), 0.08f);
  } else if (name == "tab_bg" || name == "filter_bg" || name == "search_bar") {
    drawPanel(target, packPixel(38, 44, 62), packPixel(80, 90, 120), 0.3f);
  } else if (name == "tab") {
    drawPanel(target, packPixel(60, 70, 98), packPixel(250, 204, 92), 0.3f);
  } else if (name == "play_btn") {
    // The same two greens as "button_green" below, written out twice: to keep the two alike,
    // change both.
    drawButton(target, packPixel(92, 200, 110), packPixel(30, 140, 60));
  } else if (name == "progress_back") {
    drawPanel(target, packPixel(20, 24, 34), packPixel(70, 80, 108), 0.5f);
  } else if (name == "progress_fill") {
    // The radius goes by the height whatever the width is: a bar 20 pixels high uses 10.
    paint::fillRoundedRect(target, 0, 0, w(target), h(target), h(target) * 0.5f, packPixel(250, 204, 92));
  } else if (const int avatar = avatarNumber(name); avatar >= 0) {
    drawAvatar(target, avatar);
  } else if (name == "card_back") {
    detail::drawCardBack(target);
  } else if (name == "joker_mark") {
    detail::drawJokerMark(target, fonts_);
  } else if (name == "felt") {
    drawFelt(target);
  } else if (name == "chip") {
    drawChip(target);
  } else if (name == "button") {
    drawButton(target, packPixel(250, 204, 92), packPixel(214, 142, 30));
  } else if (name == "button_green") {
    drawButton(target, packPixel(92, 200, 110), packPixel(30, 140, 60));
  } else if (name == "button_red") {
    drawButton(target, packPixel(236, 96, 90), packPixel(176, 40, 40));
  } else if (name == "dialog_bg" || name == "panel") {
    drawPanel(target, packPixel(34, 40, 58, 245), packPixel(214, 170, 62), 0.06f);
  } else if (name == "toast_bg") {
    drawPanel(target, packPixel(20, 20, 24, 215), packPixel(255, 255, 255, 40), 0.45f);
  } else if (name == "input_bg") {
    // Dark, so the light text the screens type into it reads.
    drawPanel(target, packPixel(30, 35, 50), packPixel(120, 130, 160), 0.25f);
  } else if (name == "slider_bg") {
    drawPanel(target, packPixel(250, 250, 252), packPixel(150, 150, 160), 0.25f);
  } else if (name == "timer") {
    const float r = std::min(w(target), h(target)) / 2;
    paint::strokeCircle(target, w(target) / 2, h(target) / 2, r, std::max(2.0f, r * 0.18f), packPixel(250, 204, 92));
  } else if (name == "loading" || name == "spinner") {
    drawSpinner(target);
  } else if (name == "dropdown") {
    drawDropdown(target);
  } else if (name == "icon") {
    paint::fillRoundedRect(target, 0, 0, w(target), h(target), w(target) * 0.2f, packPixel(22, 112, 58));
    // The offsets below are half of what the card leaves free, so it is centred: on 100 by 100, a
    // card of 50 by 70 sits at (25,15). Multiplying by 7 before dividing by 10 matters, as 7 / 10
    // in integers is 0.
    PixelSurface card(std::max(1, target.width() / 2), std::max(1, target.height() * 7 / 10));
    detail::drawCardFace(card, fonts_, "AS");
    const int ox = target.width() / 4, oy = target.height() * 3 / 20;
    for (int y = 0; y < card.height(); ++y) {
      for (int x = 0; x < card.width(); ++x) target.blend(x + ox, y + oy, card.row(y)[x]);
    }
  }
  // Also reached for "link", which paints nothing: true means the name was handled, not that
  // pixels changed.
  return true;
}

}  // namespace tp::art
