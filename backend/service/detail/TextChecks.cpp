/*
 * Tests and normalises typed text byte by byte. The letter and digit rules count ASCII alone,
 * while length is measured in UTF-8 code points; the e-mail check builds on the same character
 * test.
 */
#include "backend/service/detail/TextChecks.hpp"

#include <cctype>

namespace tp::backend::text {

namespace {

bool isAsciiAlnum(char c) {
  // The cast matters: isalnum is undefined for a negative char, which a UTF-8 byte can be.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 128;
}

bool isDomainLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!isAsciiAlnum(c) && c != '-') return false;
  }
  return true;
}

}  // namespace

std::string trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::size_t codePoints(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    // Continuation bytes look like 10xxxxxx: "₹" is E2 82 B9 and counts once.
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool hasControlCharacters(std::string_view text) {
  for (unsigned char c : text) {
    // UTF-8 bytes from 0x80 up pass.
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool allDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  // Empty text is not a number, whereas onlyAlnumAnd() accepts it.
  return !text.empty();
}

bool isEmailAddress(std::string_view text) {
  if (text.size() > 254) return false;
  const auto at = text.find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = text.substr(0, at);
  const std::string_view domain = text.substr(at + 1);
  static constexpr std::string_view kLocalExtra = "!#$%&'*+/=?^_`{|}~-";
  // Local part: atoms joined by single dots.
  if (local.empty() || local.front() == '.' || local.back() == '.') return false;
  for (std::size_t i = 0; i < local.size(); ++i) {
    const char c = local[i];
    if (c == '.') {
      // i - 1 is in range, because a leading dot was refused above.
      if (local[i - 1] == '.') return false;
    } else if (!isAsciiAlnum(c) && kLocalExtra.find(c) == std::string_view::npos) {
      return false;
    }
  }
  // Domain: two or more labels.
  std::size_t labels = 0;
  std::size_t start = 0;
  for (;;) {
    const auto dot = domain.find('.', start);
    // "a@b." is refused here: the last dot leaves an empty label.
    if (!isDomainLabel(domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
      return false;
    ++labels;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return labels >= 2;
}

bool onlyAlnumAnd(std::string_view text, std::string_view extra) {
  for (char c : text) {
    if (!isAsciiAlnum(c) && extra.find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace tp::backend::text
