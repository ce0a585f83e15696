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

constexpr std::array<std::string_view, 16> kWidgetNames = {
    "card_back", "joker_mark", "felt",  "chip",    "button",  "button_green", "button_red", "dialog_bg",
    "toast_bg",  "panel",      "timer", "loading", "spinner", "slider_bg",    "dropdown",   "input_bg"};

float w(const PixelSurface& s) { return static_cast<float>(s.width()); }
float h(const PixelSurface& s) { return static_cast<float>(s.height()); }

// The avatar number of "avatar_N", or -1.
int avatarNumber(std::string_view name) {
  constexpr std::string_view prefix = "avatar_";
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size() || name.size() > prefix.size() + 3)
    return -1;
  int number = -1;
  const auto digits = name.substr(prefix.size());
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size() ? number : -1;
}

void drawFelt(PixelSurface& target) {
  // A deep green, lighter in the middle, with a fine deterministic grain.
  const float cx = w(target) / 2, cy = h(target) * 0.45f;
  const float reach = std::hypot(cx, h(target) - cy);
  std::uint32_t grain = 0x9E3779B9u;
  for (int y = 0; y < target.height(); ++y) {
    Pixel* row = target.row(y);
    for (int x = 0; x < target.width(); ++x) {
      grain = grain * 1664525u + 1013904223u;
      const float t = std::hypot(x - cx, y - cy) / reach;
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
  paint::fillCircle(body, cx, cy + r * 0.95f, r * 0.62f, packPixel(245, 245, 250));
  paint::fillCircle(target, cx, cy - r * 0.15f, r * 0.36f, skin);
  for (int y = 0; y < target.height(); ++y) {
    for (int x = 0; x < target.width(); ++x) {
      const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      if (d < r - 1 && tp::engine::alphaOf(body.row(y)[x]) > 0) target.blend(x, y, body.row(y)[x]);
    }
  }
}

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
    const auto alpha = static_cast<std::uint8_t>(60 + i * 25);
    paint::fillCircle(target, cx + r * 0.7f * std::cos(a), cy + r * 0.7f * std::sin(a), r * 0.16f,
                      packPixel(255, 255, 255, alpha));
  }
}

void drawDropdown(PixelSurface& target) {
  drawPanel(target, packPixel(250, 250, 252), packPixel(150, 150, 160), 0.15f);
  const float s = h(target) * 0.18f, cx = w(target) - h(target) * 0.5f, cy = h(target) / 2;
  paint::fillPolygon(target, {{cx - s, cy - s * 0.5f}, {cx + s, cy - s * 0.5f}, {cx, cy + s * 0.7f}},
                     packPixel(60, 60, 70));
}

}  // namespace

bool GameArt::knows(std::string_view name) {
  if (name == "icon") return true;
  if (name.size() == 2 && Velmora::Rummy::isValidCardCode(name)) return true;
  if (avatarNumber(name) >= 0) return true;
  return std::find(kWidgetNames.begin(), kWidgetNames.end(), name) != kWidgetNames.end();
}

bool GameArt::draw(std::string_view name, PixelSurface& target) {
  if (target.empty() || !knows(name)) return false;
  if (name.size() == 2 && Velmora::Rummy::isValidCardCode(name)) {
    detail::drawCardFace(target, fonts_, name);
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
  } else if (name == "input_bg" || name == "slider_bg") {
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
    PixelSurface card(std::max(1, target.width() / 2), std::max(1, target.height() * 7 / 10));
    detail::drawCardFace(card, fonts_, "AS");
    const int ox = target.width() / 4, oy = target.height() * 3 / 20;
    for (int y = 0; y < card.height(); ++y) {
      for (int x = 0; x < card.width(); ++x) target.blend(x + ox, y + oy, card.row(y)[x]);
    }
  }
  return true;
}

}  // namespace tp::art
