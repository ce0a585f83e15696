/*
 * Turns raw random bits into bytes and bounded integers. SystemRandomSource serves both from one
 * block, where used_ marks the next unread byte, and refills it from the system when it runs out.
 */
#include "table/RandomSource.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tp::table {

// Draws through next32(), so a source that defines only that also determines these bytes. For 10
// bytes it takes three values and drops two bytes of the last.
void RandomSource::fill(unsigned char* out, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 4) {
    const std::uint32_t value = next32();
    std::memcpy(out + i, &value, std::min<std::size_t>(4, size - i));
  }
}

// For n = 6, 2^32 mod 6 is 4, so the top 4 values are redrawn and each remainder is equally
// likely. With n = 4 nothing is rejected and limit wraps to 0. An n of 0 or 1 uses up no value,
// which matters when a recorded source is replayed.
std::uint32_t uniformBelow(RandomSource& source, std::uint32_t n) {
  if (n <= 1) return 0;
  // 2^32 mod n, computed in 32 bits: (2^32 - n) mod n.
  const std::uint32_t rest = (0u - n) % n;
  const std::uint32_t limit = 0u - rest;  // 2^32 - rest; 0 stands for 2^32 (no value rejected)
  for (;;) {
    const std::uint32_t r = source.next32();
    if (limit == 0 || r < limit) return r % n;
  }
}

void SystemRandomSource::refill() {
  std::size_t got = 0;
  while (got < sizeof(block_)) {
    // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop goes
    // on from where it got to.
    const ssize_t n = ::getrandom(block_ + got, sizeof(block_) - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("the system gave no random bytes: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

std::uint32_t SystemRandomSource::next32() {
  // fill() can leave fewer than 4 bytes unread; these are skipped, not joined to the next block.
  if (used_ + 4 > sizeof(block_)) refill();
  std::uint32_t value = 0;
  std::memcpy(&value, block_ + used_, 4);
  used_ += 4;
  return value;
}

void SystemRandomSource::fill(unsigned char* out, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (used_ >= sizeof(block_)) refill();
    out[i] = block_[used_++];
  }
}

}  // namespace tp::table
