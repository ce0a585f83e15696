#pragma once

#include "engine/render/SpriteSource.hpp"

#include <string_view>

namespace tp::engine {
class FontLibrary;
}

namespace tp::art {

// Every picture of the game, drawn by our own code from shapes and the DejaVu fonts at the
// size it is shown, nothing loaded from files:
// - card faces named by their card code ("AH", "TD", ... and "JJ" for the printed joker);
// - "card_back", "joker_mark" (the badge on the wild joker), "felt" (the table), "chip",
//   "avatar_N" (N = 0, 1, ...: one colour and face each);
// - the widgets' pictures: "button", "button_green", "button_red", "dialog_bg", "toast_bg",
//   "panel", "timer", "loading", "spinner", "slider_bg", "dropdown", "input_bg", "icon".
// Thread safety: main thread only (text comes from the font library).
class GameArt final : public tp::engine::SpriteSource {
 public:
  explicit GameArt(tp::engine::FontLibrary& fonts) : fonts_(fonts) {}

  bool draw(std::string_view name, tp::engine::PixelSurface& target) override;
  // True for the names draw() knows.
  [[nodiscard]] static bool knows(std::string_view name);

 private:
  tp::engine::FontLibrary& fonts_;
};

}  // namespace tp::art
