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
// - the widgets' pictures: "button", "button_green", "button_red", "play_btn", "dialog_bg",
//   "toast_bg", "panel", "tile_bg", "row_bg", "tab_bg", "tab", "filter_bg", "search_bar", "timer",
//   "loading", "spinner", "slider_bg", "progress_back", "progress_fill", "dropdown", "input_bg",
//   "coin", "badge", "back", "close", "refresh", "stretch", "link" (clear: a text link), "video";
// - "avatar" / "avatar_generic", a game's "<game>_square" tile and "<game>_round" icon, "icon".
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
