#pragma once
// Where the table's randomness comes from: a source of 32-bit values, and the unbiased draw
// of an integer below n made from it (rejection sampling, never a plain modulo). Tests give
// a table a recorded source to replay a deal; a running server uses SystemRandomSource.
// Thread safety: one instance per thread.

#include <cstdint>

namespace tp::table {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A uniformly distributed 32-bit value.
  [[nodiscard]] virtual std::uint32_t next32() = 0;
  // Fills `size` bytes with random values.
  virtual void fill(unsigned char* out, std::size_t size);
};

// Uniform integer in [0, n) for n >= 1: redraws while r >= 2^32 - (2^32 mod n).
[[nodiscard]] std::uint32_t uniformBelow(RandomSource& source, std::uint32_t n);

// The operating system's CSPRNG (getrandom), read in blocks; throws std::runtime_error when
// the system cannot give random bytes.
class SystemRandomSource final : public RandomSource {
 public:
  [[nodiscard]] std::uint32_t next32() override;
  void fill(unsigned char* out, std::size_t size) override;

 private:
  void refill();
  unsigned char block_[256]{};
  std::size_t used_ = sizeof(block_);
};

}  // namespace tp::table
