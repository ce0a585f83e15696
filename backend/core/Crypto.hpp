#pragma once
// The back end's few cryptographic tools: bytes from the operating system's secure random
// source, SHA-256, HMAC-SHA256, hex text and a constant-time comparison.
// Thread safety: pure functions, callable from any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace tp::backend::crypto {

// `count` bytes from getrandom(); throws std::runtime_error when the source fails.
[[nodiscard]] std::string randomBytes(std::size_t count);

// Lower-case hex of `count` random bytes (2 × count characters).
[[nodiscard]] std::string randomHex(std::size_t count);

// `digits` decimal digits, each uniform (rejection sampling), leading zeros kept.
[[nodiscard]] std::string randomDigits(std::size_t digits);

// A uniform random integer in [low, high].
[[nodiscard]] std::int64_t randomInRange(std::int64_t low, std::int64_t high);

[[nodiscard]] std::string toHex(std::string_view bytes);
[[nodiscard]] std::string sha256(std::string_view data);  // 32 raw bytes
[[nodiscard]] std::string sha256Hex(std::string_view data);
[[nodiscard]] std::string hmacSha256Hex(std::string_view key, std::string_view data);

// Equal length and equal bytes, in time that depends only on the length.
[[nodiscard]] bool constantTimeEqual(std::string_view a, std::string_view b);

// Compares two secrets through their SHA-256 digests, so neither length nor content leaks.
[[nodiscard]] bool secretsEqual(std::string_view given, std::string_view expected);

}  // namespace tp::backend::crypto
