/*
 * Counts, cuts and splits UTF-8 text by telling continuation bytes (10xxxxxx) from those that
 * start a character. The string results are copies, so they outlive the view passed in.
 */
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tp::engine::detail {

// Small UTF-8 helpers for text entry. Malformed bytes count as one character each.

inline bool isContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Counts the bytes that are not continuations: C3 A9 is two bytes but one character.
inline std::size_t utf8Length(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += isContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return count;
}

// The first `limit` characters (all of it when limit is 0).
inline std::string utf8Prefix(std::string_view text, std::size_t limit) {
  if (limit == 0) return std::string(text);
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Cuts where the character after the limit starts, so a multi-byte character is never split.
    // With limit 2, "abc" is cut at index 2.
    if (!isContinuation(static_cast<unsigned char>(text[i])) && seen++ == limit) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

inline std::string utf8DropLast(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && isContinuation(static_cast<unsigned char>(text[end - 1]))) --end;
  // After the loop, end - 1 is the byte that starts the last character; empty input stays empty.
  return std::string(text.substr(0, end > 0 ? end - 1 : 0));
}

// Each character as (code point, its bytes).
inline std::vector<std::pair<char32_t, std::string>> utf8Split(std::string_view text) {
  std::vector<std::pair<char32_t, std::string>> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the sequence length; a byte matching no pattern stands alone.
    const std::size_t width = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 1;
    // Starting at i + 1 guarantees progress, and a sequence cut short ends at the first byte that
    // is not a continuation.
    std::size_t end = i + 1;
    while (end < text.size() && end < i + width && isContinuation(static_cast<unsigned char>(text[end]))) ++end;
    // The mask drops the length bits, then each continuation adds six: C3 A9 gives 3, then 3 << 6
    // | 0x29 = 0xE9.
    char32_t code = width == 1 ? lead : lead & (0x7Fu >> width);
    for (std::size_t k = i + 1; k < end; ++k) code = (code << 6) | (static_cast<unsigned char>(text[k]) & 0x3Fu);
    out.emplace_back(code, std::string(text.substr(i, end - i)));
    i = end;
  }
  return out;
}

}  // namespace tp::engine::detail
