#pragma once
// Money is integer paise inside the back end. These read amounts from decimal text (never
// through a binary double) and write them with exactly two decimals.
// Thread safety: pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tp::backend {

using Paise = std::int64_t;

// The largest amount one operation may move (10^11 paise).
inline constexpr Paise kMaxOperationPaise = 100'000'000'000;

// "12", "12.5", "12.50" -> 1250. Digits, an optional '.' and at most two decimals; no sign,
// exponent or blanks; at most `maxIntegerDigits` digits before the point.
[[nodiscard]] std::optional<Paise> parsePaise(std::string_view text, std::size_t maxIntegerDigits = 9);

// 1250 -> "12.50", -5 -> "-0.05".
[[nodiscard]] std::string formatPaise(Paise paise);

// The double the client's records carry for an amount.
[[nodiscard]] inline double paiseToDouble(Paise paise) { return static_cast<double>(paise) / 100.0; }

}  // namespace tp::backend
