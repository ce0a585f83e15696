/*
 * Converts between decimal text and integer paise without floating point. parsePaise() is strict
 * and returns nothing for malformed text, while formatPaise() always writes two decimals.
 */
#include "backend/core/Money.hpp"

namespace tp::backend {

std::optional<Paise> parsePaise(std::string_view text, std::size_t maxIntegerDigits) {
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // The digit limit keeps the sum below from overflowing. With the default of 9 the largest result
  // is 99,999,999,999 paise, just under kMaxOperationPaise.
  if (whole.empty() || whole.size() > maxIntegerDigits) return std::nullopt;
  // Turns down "12." and "12.505". A second point lands in the fraction and fails the digit check.
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 2)) return std::nullopt;
  Paise value = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  Paise cents = 0;
  for (std::size_t i = 0; i < 2; ++i) {
    // Pads a short fraction with zeros: "12.5" gives cents 50 and the result 1250.
    const char c = i < fraction.size() ? fraction[i] : '0';
    if (c < '0' || c > '9') return std::nullopt;
    cents = cents * 10 + (c - '0');
  }
  return value * 100 + cents;
}

std::string formatPaise(Paise paise) {
  std::string out;
  // The sign is written first because -5 / 100 is 0 and would lose it, and remainders of negative
  // numbers are negative.
  if (paise < 0) {
    out.push_back('-');
    paise = -paise;
  }
  out += std::to_string(paise / 100);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + paise % 100 / 10));
  out.push_back(static_cast<char>('0' + paise % 10));
  return out;
}

}  // namespace tp::backend
