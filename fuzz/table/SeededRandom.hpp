#pragma once
// splitmix64 behind the table's RandomSource: the same seed gives the same shuffles and tosses,
// so a fuzz script or a test run repeats exactly. For tests and fuzzing only.
// Thread safety: one owner at a time.

#include "table/RandomSource.hpp"

#include <cstdint>

namespace tp::table::fuzz {

class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next32() override {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
  }

 private:
  std::uint64_t state_;
};

}  // namespace tp::table::fuzz
