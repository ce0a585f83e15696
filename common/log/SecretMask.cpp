/*
 * Hides secrets in log text in two passes. maskSecrets first runs maskJsonKeys, which looks for
 * quoted strings followed by a colon and replaces the values of secret or mobile keys, then gives
 * the result to maskBearer for tokens that stand elsewhere. The scan is not a JSON parser: it
 * takes any text, such as a log line with a JSON body in it, and copies what it does not mask
 * unchanged.
 */
#include "common/log/SecretMask.hpp"

#include <algorithm>
#include <cctype>

namespace tp::log {

namespace {

// Only text is lowered, so suffix must be given in lower case or it cannot match. The same holds
// for b in equalsIgnoreCase.
bool endsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  return std::equal(
      suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
      [](char expected, char actual) { return std::tolower(static_cast<unsigned char>(actual)) == expected; });
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && endsWithIgnoreCase(a, b);
}

// Index just past the JSON string starting at `open` (a quote), honouring escapes.
std::size_t endOfString(std::string_view text, std::size_t open) {
  std::size_t i = open + 1;
  while (i < text.size()) {
    // A backslash takes the next character with it, so an escaped quote does not end the string.
    // The step may pass the end of the text; the loop test then stops and the text's size is
    // returned.
    if (text[i] == '\\') i += 2;
    else if (text[i] == '"') return i + 1;
    else ++i;
  }
  return text.size();
}

std::size_t skipSpaces(std::string_view text, std::size_t i) {
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

std::string maskJsonKeys(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t end = endOfString(text, i);
      out.append(text.substr(i, end - i));
      // The key without its quotes; the length test keeps the subtraction from wrapping when a
      // lone quote ends the text.
      const std::string_view key = text.substr(i + 1, end - i >= 2 ? end - i - 2 : 0);
      i = end;
      const std::size_t colon = skipSpaces(text, i);
      if (colon < text.size() && text[colon] == ':' && equalsIgnoreCase(key, "mobile")) {
        const std::size_t valueStart = skipSpaces(text, colon + 1);
        out.append(text.substr(i, valueStart - i));
        i = valueStart;
        if (valueStart < text.size() && text[valueStart] == '"') {
          i = endOfString(text, valueStart);
          const std::string_view number = text.substr(valueStart + 1, i - valueStart >= 2 ? i - valueStart - 2 : 0);
          out.push_back('"');
          // An empty number stays "" and does not turn into six stars.
          if (!number.empty()) out.append(maskMobile(number));
          out.push_back('"');
        }
      } else if (colon < text.size() && text[colon] == ':' && isSecretKey(key)) {
        const std::size_t valueStart = skipSpaces(text, colon + 1);
        out.append(text.substr(i, valueStart - i));
        if (valueStart < text.size() && text[valueStart] == '"') {
          i = endOfString(text, valueStart);
          out.push_back('"');
          out.append(kMasked);
          out.push_back('"');
        } else if (valueStart < text.size() && text[valueStart] != '{' && text[valueStart] != '[') {
          // An unquoted value runs to a comma, a closing bracket or white space: in {"otp":123456}
          // the digits become ***, while null stays null.
          std::size_t valueEnd = valueStart;
          while (valueEnd < text.size() && text[valueEnd] != ',' && text[valueEnd] != '}' && text[valueEnd] != ']' &&
                 !std::isspace(static_cast<unsigned char>(text[valueEnd])))
            ++valueEnd;
          const std::string_view bare = text.substr(valueStart, valueEnd - valueStart);
          if (bare == "null" || bare.empty()) out.append(bare);
          else out.append(kMasked);
          i = valueEnd;
        } else {
          // An object or array is not replaced as a whole; the main loop goes on from its opening
          // bracket and checks the keys inside.
          i = valueStart;
        }
      }
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

// Replaces the word after every "Bearer " (any letter case) with kMasked.
std::string maskBearer(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if ((text[i] == 'B' || text[i] == 'b') && equalsIgnoreCase(text.substr(i, 7), "bearer ")) {
      out.append(text.substr(i, 7));
      std::size_t tokenEnd = i + 7;
      // Stopping at a quote or comma keeps the text around the token, so "Bearer abc" in quotes
      // becomes "Bearer ***" with its closing quote intact.
      while (tokenEnd < text.size() && !std::isspace(static_cast<unsigned char>(text[tokenEnd])) &&
             text[tokenEnd] != '"' && text[tokenEnd] != ',')
        ++tokenEnd;
      if (tokenEnd > i + 7) out.append(kMasked);
      i = tokenEnd;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

}  // namespace

bool isSecretKey(std::string_view key) {
  return endsWithIgnoreCase(key, "token") || endsWithIgnoreCase(key, "ticket") || equalsIgnoreCase(key, "otp") ||
         equalsIgnoreCase(key, "password") || equalsIgnoreCase(key, "accountnumber");
}

std::string maskSecrets(std::string_view text) { return maskBearer(maskJsonKeys(text)); }

// The number of stars is fixed, so it does not tell the length of the input. Fewer than four
// characters are hidden whole: "123" gives "******".
std::string maskMobile(std::string_view mobile) {
  const std::size_t shown = mobile.size() < 4 ? 0 : 4;
  return std::string(6, '*') + std::string(mobile.substr(mobile.size() - shown));
}

}  // namespace tp::log
