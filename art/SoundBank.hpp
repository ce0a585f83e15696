#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tp::art {

// The game's short sounds, synthesised: mono 16-bit samples at kSampleRate, a fraction of a
// second each (the background music loop a few seconds). Names are the clip names of the
// table's sound player, matched without regard to letter case: "button", "disable_button",
// "popup", "clock", "card_flip", "card_swoosh", "win", "chip", "chip_stack", "alert_bell",
// "game_win", "roulette_ball", "dragon", "tiger", "dice", "bg".
// Thread safety: pure functions, callable from any thread.
class SoundBank {
 public:
  static constexpr int kSampleRate = 44100;

  [[nodiscard]] static std::span<const std::string_view> clipNames();
  // The clip's samples; nothing for a name that is not one of the clips.
  [[nodiscard]] static std::optional<std::vector<std::int16_t>> synthesise(std::string_view clipName);
  // The samples as a RIFF/WAVE file (PCM 16-bit mono), for SDL2_mixer and for writing out.
  [[nodiscard]] static std::vector<std::uint8_t> toWav(std::span<const std::int16_t> samples);
};

}  // namespace tp::art
