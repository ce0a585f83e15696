/*
 * Computes the sounds from arithmetic when they are asked for. synthesise() lowers and checks the
 * clip name, then make() builds the clip in a Voice: tones and noise are added into one buffer of
 * fixed length, and finish() fades, clips and converts it to 16-bit samples. toWav() is a separate
 * step that puts a WAV header before such samples. The noise starts from a fixed seed and no state
 * outlives a call, so a clip comes out the same each time.
 */
#include "art/SoundBank.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

namespace tp::art {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Names must be in lower case, as synthesise() compares the lowered name. One added without a
// branch in make() would sound like "bg".
constexpr std::array<std::string_view, 16> kClips = {
    "button",     "disable_button", "popup",    "clock",         "card_flip", "card_swoosh", "win",  "chip",
    "chip_stack", "alert_bell",     "game_win", "roulette_ball", "dragon",    "tiger",       "dice", "bg"};

// Samples as doubles in -1..1 while they are made; `Voice` adds shaped tones and noise.
class Voice {
 public:
  explicit Voice(double seconds) : samples_(static_cast<std::size_t>(seconds * SoundBank::kSampleRate), 0.0) {}

  // A tone from `start` for `length` seconds, gliding from f0 to f1 Hz, with a fast attack
  // and an exponential decay of `decay` per second.
  Voice& tone(double start, double length, double f0, double f1, double level, double decay) {
    // The phase is summed sample by sample because the pitch moves; sin(2 * pi * f * t) with a
    // changing f would overshoot the glide. The attack, t * 400, reaches full level after 2.5 ms.
    double phase = 0;
    forRange(start, length, [&](std::size_t i, double t) {
      const double f = f0 + (f1 - f0) * (t / length);
      phase += 2 * kPi * f / SoundBank::kSampleRate;
      const double envelope = std::min(1.0, t * 400.0) * std::exp(-decay * t);
      samples_[i] += level * envelope * std::sin(phase);
    });
    return *this;
  }
  // Noise, low-passed by `smooth` (0: white, near 1: dull), shaped like a tone.
  Voice& noise(double start, double length, double level, double decay, double smooth, double attack = 400.0) {
    double held = 0;
    forRange(start, length, [&](std::size_t i, double t) {
      seed_ = seed_ * 1664525u + 1013904223u;
      const double white = static_cast<double>(seed_ >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
      // Keeping a share of the last value takes out the highs but also loudness. The division
      // below makes up for that, at most fivefold: smooth 0.9 would give 0.19 and is held at 0.2.
      held = held * smooth + white * (1.0 - smooth);
      const double envelope = std::min(1.0, t * attack) * std::exp(-decay * t);
      samples_[i] += level * envelope * held / std::max(0.2, 1.0 - smooth * 0.9);
    });
    return *this;
  }

  [[nodiscard]] std::vector<std::int16_t> finish() const {
    // Short fades at both ends so no clip starts or stops with a click.
    std::vector<std::int16_t> out(samples_.size());
    // At most half the length, so the two fades of a very short clip do not overlap. The first and
    // last samples become 0, so "bg" can repeat without a jump.
    const std::size_t fade = std::min<std::size_t>(64, samples_.size() / 2);
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      double gain = 1.0;
      if (i < fade) gain = static_cast<double>(i) / fade;
      if (samples_.size() - i <= fade) gain = std::min(gain, static_cast<double>(samples_.size() - i - 1) / fade);
      // Added tones can pass 1.0, so the sum is clipped before scaling; 32000 stays below the
      // 16-bit limit of 32767.
      out[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples_[i] * gain, -1.0, 1.0) * 32000.0));
    }
    return out;
  }

 private:
  template <class Step>
  void forRange(double start, double length, const Step& step) {
    const auto first = static_cast<std::size_t>(start * SoundBank::kSampleRate);
    const auto count = static_cast<std::size_t>(length * SoundBank::kSampleRate);
    // What runs past the buffer's end is dropped, so a Voice must be made long enough for its last
    // tone.
    for (std::size_t n = 0; n < count && first + n < samples_.size(); ++n) {
      step(first + n, static_cast<double>(n) / SoundBank::kSampleRate);
    }
  }

  std::vector<double> samples_;
  std::uint32_t seed_ = 12345;
};

// Expects a lowered name from kClips; one that matches no branch falls through to the "bg" loop.
std::vector<std::int16_t> make(std::string_view clip) {
  if (clip == "button") return Voice(0.08).tone(0, 0.08, 1400, 1100, 0.5, 60).finish();
  if (clip == "disable_button") return Voice(0.12).tone(0, 0.12, 220, 180, 0.5, 30).finish();
  if (clip == "popup") return Voice(0.18).tone(0, 0.18, 500, 900, 0.45, 18).finish();
  if (clip == "clock") return Voice(0.5).tone(0, 0.03, 2400, 2400, 0.4, 150).noise(0, 0.02, 0.2, 200, 0.3).finish();
  if (clip == "card_flip") return Voice(0.09).noise(0, 0.09, 0.7, 55, 0.55).finish();
  if (clip == "card_swoosh") return Voice(0.3).noise(0, 0.3, 0.55, 9, 0.85, 12).finish();
  if (clip == "chip") return Voice(0.15).tone(0, 0.15, 3200, 3100, 0.35, 40).noise(0, 0.03, 0.3, 150, 0.2).finish();
  if (clip == "chip_stack") {
    Voice v(0.4);
    for (int i = 0; i < 5; ++i)
      v.tone(i * 0.06, 0.12, 3000 + i * 120, 2900 + i * 120, 0.3, 45).noise(i * 0.06, 0.02, 0.25, 160, 0.2);
    return v.finish();
  }
  if (clip == "alert_bell") return Voice(0.9).tone(0, 0.9, 880, 880, 0.4, 4).tone(0, 0.9, 1760, 1760, 0.15, 6).finish();
  if (clip == "win" || clip == "game_win") {
    // A rising major arpeggio; the game's win holds its last note longer.
    const bool game = clip == "game_win";
    Voice v(game ? 1.4 : 0.8);
    const std::array<double, 4> notes = {523.25, 659.25, 783.99, 1046.5};
    for (std::size_t i = 0; i < notes.size(); ++i) {
      // Notes start 0.12 s apart but last 0.35 s, so they overlap. The long last note ends at 0.36
      // + 0.9 = 1.26 s, within the 1.4 s buffer.
      const double length = i + 1 == notes.size() && game ? 0.9 : 0.35;
      v.tone(i * 0.12, length, notes[i], notes[i], 0.3, 5).tone(i * 0.12, length, notes[i] * 2, notes[i] * 2, 0.08, 8);
    }
    return v.finish();
  }
  if (clip == "roulette_ball") {
    Voice v(1.0);
    for (int i = 0; i < 12; ++i) v.noise(i / 12.0, 0.025, 0.35, 120, 0.4);
    return v.finish();
  }
  if (clip == "dragon") return Voice(0.6).tone(0, 0.6, 110, 70, 0.45, 3).noise(0, 0.6, 0.25, 4, 0.9, 20).finish();
  if (clip == "tiger") return Voice(0.5).tone(0, 0.5, 180, 120, 0.45, 4).noise(0, 0.5, 0.2, 5, 0.8, 30).finish();
  if (clip == "dice") {
    Voice v(0.45);
    for (int i = 0; i < 6; ++i) v.noise(i * 0.07, 0.03, 0.5, 100, 0.3);
    return v.finish();
  }
  // "bg": a soft loop of four chords, four seconds, that joins up with itself.
  Voice v(4.0);
  const std::array<std::array<double, 3>, 4> chords = {
      {{261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}}};
  for (std::size_t c = 0; c < chords.size(); ++c) {
    for (double f : chords[c]) v.tone(c * 1.0, 1.0, f, f, 0.08, 1.5);
  }
  return v.finish();
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::span<const std::string_view> SoundBank::clipNames() { return kClips; }

std::optional<std::vector<std::int16_t>> SoundBank::synthesise(std::string_view clipName) {
  std::string lower(clipName);
  // The unsigned char parameter matters: tolower is undefined for most negative values, which a
  // plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (std::find(kClips.begin(), kClips.end(), lower) == kClips.end()) return std::nullopt;
  return make(lower);
}

std::vector<std::uint8_t> SoundBank::toWav(std::span<const std::int16_t> samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  auto tag = [&](const char* four) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(four[i]));
  };
  tag("RIFF");
  // This size counts what follows its own field: 100 samples make 200 data bytes, a size of 236
  // and a file of 244 bytes.
  putLittleEndian(out, 36 + dataBytes, 4);
  tag("WAVE");
  tag("fmt ");
  putLittleEndian(out, 16, 4);
  putLittleEndian(out, 1, 2);  // PCM
  putLittleEndian(out, 1, 2);  // mono
  putLittleEndian(out, kSampleRate, 4);
  // Bytes per second, then bytes per sample and bits per sample: all three follow from 16-bit mono
  // and must change together.
  putLittleEndian(out, kSampleRate * 2, 4);
  putLittleEndian(out, 2, 2);
  putLittleEndian(out, 16, 2);
  tag("data");
  putLittleEndian(out, dataBytes, 4);
  for (std::int16_t s : samples) putLittleEndian(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

}  // namespace tp::art
