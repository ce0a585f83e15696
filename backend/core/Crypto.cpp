/*
 * Wraps getrandom() and OpenSSL for the back end. All random values, whether hex, digits or
 * ranges, are drawn from randomBytes(), so a failing source throws out of each of them instead of
 * giving weak output. Digests are raw bytes held in strings, and toHex() makes them printable.
 * secretsEqual() hashes both sides before the constant-time comparison.
 */
#include "backend/core/Crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace tp::backend::crypto {

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    // getrandom() may deliver fewer bytes than asked for, or be interrupted by a signal, so the
    // loop goes on from what is already filled. A count of 0 makes no call and returns an empty
    // string.
    const ssize_t got = ::getrandom(out.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("secure random source failed");
    }
    filled += static_cast<std::size_t>(got);
  }
  return out;
}

std::string randomHex(std::size_t count) { return toHex(randomBytes(count)); }

std::string randomDigits(std::size_t digits) {
  std::string out;
  out.reserve(digits);
  while (out.size() < digits) {
    // 250 is the largest multiple of 10 not above 256: bytes from 250 up would bias the digits.
    for (unsigned char byte : randomBytes(digits)) {
      // Byte 137 gives '7'. Rejected bytes leave the text short, and the outer loop then draws
      // another batch; surplus bytes are dropped.
      if (byte < 250 && out.size() < digits) out.push_back(static_cast<char>('0' + byte % 10));
    }
  }
  return out;
}

// Expects low not to be above high; both ends can be returned.
std::int64_t randomInRange(std::int64_t low, std::int64_t high) {
  const auto span = static_cast<std::uint64_t>(high - low) + 1;
  // The largest multiple of span that fits. For 1 to 6, span is 6 and UINT64_MAX % 6 is 3, so the
  // top four values are drawn again; without that, the lowest results would come up slightly more
  // often. A value with remainder 4 returns 5.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  for (;;) {
    std::uint64_t value = 0;
    const std::string bytes = randomBytes(sizeof value);
    for (unsigned char b : bytes) value = value << 8 | b;
    if (value < limit) return low + static_cast<std::int64_t>(value % span);
  }
}

std::string toHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // The unsigned type matters: a negative char would index outside the digit table. Byte 0xAF
  // becomes "af".
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::string sha256(std::string_view data) {
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
         reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string sha256Hex(std::string_view data) { return toHex(sha256(data)); }

std::string hmacSha256Hex(std::string_view key, std::string_view data) {
  // Large enough for any digest OpenSSL offers; HMAC() reports the length used, 32 here, so the
  // result has 64 characters.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), digest, &length);
  return toHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool constantTimeEqual(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp() needs equal lengths. The early return reveals a length difference, which
  // secretsEqual() avoids by passing two 32-byte digests.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool secretsEqual(std::string_view given, std::string_view expected) {
  return constantTimeEqual(sha256(given), sha256(expected));
}

}  // namespace tp::backend::crypto
