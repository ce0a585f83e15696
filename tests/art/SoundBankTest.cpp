/*
 * Checks the synthesised sound clips and their packing as WAV data. Clips are judged by measures
 * taken from their samples, such as length, loudness and the level at both ends, and the WAV bytes
 * are read back at fixed offsets.
 */
#include "art/SoundBank.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace tp::art {
namespace {

TEST(SoundBankTest, EveryClipIsShortAudibleAndStartsAndEndsQuietly) {
  for (std::string_view name : SoundBank::clipNames()) {
    const auto samples = SoundBank::synthesise(name);
    // Stops the test here, since the lines below dereference the result.
    ASSERT_TRUE(samples) << name;
    const double seconds = static_cast<double>(samples->size()) / SoundBank::kSampleRate;
    EXPECT_GT(seconds, 0.02) << name;
    // The clip named bg may run to 8 seconds, the others to 1.5.
    EXPECT_LE(seconds, name == "bg" ? 8.0 : 1.5) << name;
    double energy = 0;
    for (std::int16_t s : *samples) energy += static_cast<double>(s) * s;
    // Root mean square of the samples, so one loud peak cannot make up for a nearly silent clip.
    EXPECT_GT(std::sqrt(energy / samples->size()), 500.0) << name << " is too quiet";
    // A clip that began or ended far from zero would be heard as a click.
    EXPECT_LT(std::abs(samples->front()), 200) << name;
    EXPECT_LT(std::abs(samples->back()), 200) << name;
  }
}

TEST(SoundBankTest, NamesMatchWithoutRegardToCaseAndUnknownNamesHaveNoSound) {
  EXPECT_EQ(SoundBank::synthesise("Card_Flip"), SoundBank::synthesise("card_flip"));
  EXPECT_FALSE(SoundBank::synthesise("Click"));
  EXPECT_FALSE(SoundBank::synthesise(""));
}

TEST(SoundBankTest, WavFileCarriesTheSamplesAfterAPcmHeader) {
  const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768};
  const auto wav = SoundBank::toWav(samples);
  // A 44-byte header and two bytes a sample: 44 + 5 * 2 = 54.
  ASSERT_EQ(wav.size(), 44u + samples.size() * 2);
  EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
  // Joins four bytes with the lowest first, the byte order of WAV fields.
  auto u32 = [&](std::size_t at) { return wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 | wav[at + 3] << 24; };
  EXPECT_EQ(u32(4), wav.size() - 8);
  EXPECT_EQ(u32(24), static_cast<unsigned>(SoundBank::kSampleRate));
  EXPECT_EQ(u32(40), samples.size() * 2);
  std::int16_t third = 0;
  // Two samples of two bytes come first, so the third starts at 44 + 4.
  std::memcpy(&third, wav.data() + 44 + 4, 2);
  EXPECT_EQ(third, -1000);
}

}  // namespace
}  // namespace tp::art
