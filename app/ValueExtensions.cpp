#include "app/ValueExtensions.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace Velmora {

namespace {

struct Suffix {
  char letter;
  int zeros;
  double factor;
};
// Checked in this order; the first one present decides.
constexpr std::array<Suffix, 4> kSuffixes{{{'K', 3, 1e3}, {'M', 6, 1e6}, {'B', 9, 1e9}, {'T', 12, 1e12}}};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text);
  out += '"';
  return out;
}

[[noreturn]] void notANumber(std::string_view text) { throw std::invalid_argument("not a number: " + quoted(text)); }

// The number in `text` reduced to sign, digits, "." and exponent, ready for from_chars.
// Accepts surrounding white space and a leading sign; "," between the digits of the whole
// part, a fraction and an exponent only when asked.
std::string cleanNumber(std::string_view text, bool decimal) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  std::string out;
  std::size_t i = begin;
  // from_chars accepts no leading plus, so only a minus is copied.
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out += '-';
    ++i;
  }
  bool digits = false;
  // A comma is accepted only after a first digit, and group sizes are not checked: "1,2,3" reads
  // as 123.
  while (i < end && (isDigit(text[i]) || (decimal && digits && text[i] == ','))) {
    if (text[i] != ',') {
      out += text[i];
      digits = true;
    }
    ++i;
  }
  if (decimal && i < end && text[i] == '.') {
    out += '.';
    ++i;
    while (i < end && isDigit(text[i])) {
      out += text[i++];
      digits = true;
    }
  }
  // With decimal set, ".5" and "5." pass, but a lone "." has no digit and is refused.
  if (!digits) notANumber(text);
  if (decimal && i < end && (text[i] == 'e' || text[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) out += text[i++];
    const std::size_t exponentStart = i;
    while (i < end && isDigit(text[i])) out += text[i++];
    if (i == exponentStart) notANumber(text);
  }
  if (i != end) notANumber(text);
  return out;
}

double parseDouble(std::string_view text) {
  const std::string clean = cleanNumber(text, true);
  double value = 0;
  const auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec == std::errc::result_out_of_range) throw std::out_of_range("number out of range: " + quoted(text));
  if (ec != std::errc() || ptr != clean.data() + clean.size()) notANumber(text);
  return value;
}

int parseInt(std::string_view text) {
  // Whole numbers only: "1,000" and "1.5" throw here, though parseDouble reads both.
  const std::string clean = cleanNumber(text, false);
  int value = 0;
  const auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec == std::errc::result_out_of_range) throw std::out_of_range("number out of range: " + quoted(text));
  if (ec != std::errc() || ptr != clean.data() + clean.size()) notANumber(text);
  return value;
}

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The lower-cased text with every "free" replaced by "0", or nothing when it has none.
std::optional<std::string> freeAsZero(std::string_view text) {
  const std::string lower = lowerCase(text);
  std::size_t at = lower.find("free");
  if (at == std::string::npos) return std::nullopt;
  std::string out;
  std::size_t from = 0;
  for (; at != std::string::npos; at = lower.find("free", from)) {
    out.append(lower, from, at - from);
    out += '0';
    from = at + 4;
  }
  out.append(lower, from);
  return out;
}

// Matches upper case only, anywhere in the text. "5k" therefore has no suffix and fails to parse;
// in "1KM" the K wins and the M left behind makes the parse throw.
const Suffix* findSuffix(std::string_view text) {
  for (const auto& suffix : kSuffixes) {
    if (text.find(suffix.letter) != std::string_view::npos) return &suffix;
  }
  return nullptr;
}

std::string withoutLetter(std::string_view text, char letter) {
  std::string out;
  for (char c : text) {
    if (c != letter) out += c;
  }
  return out;
}

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  // 2.5 has the even floor 2 and stays there, 3.5 goes from 3 to 4, and -2.5 goes from -3 to -2.
  if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) return floor + 1.0;
  return floor;
}

}  // namespace

double ValueExtensions::ToDouble(std::string_view text) {
  if (text.empty()) return 0;
  double value = 0;
  if (const Suffix* suffix = findSuffix(text)) {
    value = parseDouble(withoutLetter(text, suffix->letter)) * suffix->factor;
  } else if (auto zeroed = freeAsZero(text)) {
    value = parseDouble(*zeroed);
  } else {
    value = parseDouble(text);
  }
  // The factor can push a parsed value beyond the range of double, as in "1e308K".
  if (!std::isfinite(value)) throw std::out_of_range("number out of range: " + quoted(text));
  return RoundOff(value);
}

int ValueExtensions::ToInt(std::string_view text) {
  if (text.empty()) return 0;
  std::string count(text);
  // Only the first two words matter: "10 players" goes on as "10".
  if (const std::size_t space = count.find(' '); space != std::string::npos) {
    const std::string first = count.substr(0, space);
    const std::size_t next = count.find(' ', space + 1);
    const std::string second =
        count.substr(space + 1, next == std::string::npos ? std::string::npos : next - space - 1);
    if (lowerCase(second).find("min") != std::string::npos) {
      // The 64-bit product cannot overflow before the range test: "5 min" gives 300, while
      // "40000000 min" gives 2400000000 and throws.
      const std::int64_t seconds = static_cast<std::int64_t>(parseInt(first)) * 60;
      if (seconds > std::numeric_limits<int>::max() || seconds < std::numeric_limits<int>::min()) {
        throw std::out_of_range("number out of range: " + quoted(text));
      }
      return static_cast<int>(seconds);
    }
    count = first;
  }
  if (const Suffix* suffix = findSuffix(count)) {
    std::string digits = withoutLetter(count, suffix->letter);
    int zeros = suffix->zeros;
    // Shifts the decimal point within the text to avoid floating-point rounding: "2.5K" becomes
    // "25" with one fractional digit, leaving 3 - 1 = 2 zeros to append, so "2500".
    if (const std::size_t dot = digits.find('.'); dot != std::string::npos) {
      const int fraction = static_cast<int>(digits.size() - dot - 1);
      if (fraction > zeros) {
        throw std::invalid_argument("more fractional digits than the suffix allows: " + quoted(text));
      }
      digits.erase(dot, 1);
      zeros -= fraction;
    }
    digits.append(static_cast<std::size_t>(zeros), '0');
    // The int range is enforced here: "3B" becomes "3000000000" and throws.
    return parseInt(digits);
  }
  if (auto zeroed = freeAsZero(count)) return parseInt(*zeroed);
  return parseInt(count);
}

double ValueExtensions::ToDoubleOrZero(std::string_view text) {
  try {
    return ToDouble(text);
  } catch (const std::exception& e) {
    spdlog::warn("Stored amount could not be read, using 0: {}", e.what());
    return 0;
  }
}

int ValueExtensions::ToIntOrZero(std::string_view text) {
  try {
    return ToInt(text);
  } catch (const std::exception& e) {
    spdlog::warn("Stored count could not be read, using 0: {}", e.what());
    return 0;
  }
}

double ValueExtensions::RoundOff(double value) {
  // Doubles this large have no fractional part left to round. The negated comparison also returns
  // NaN unchanged, which a plain >= test would let through to the rounding.
  if (!(std::fabs(value) < 1e16)) return value;
  return roundHalfEven(value * 100.0) / 100.0;
}

std::string ValueExtensions::ToKMBTFormat(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  value = RoundOff(value);
  if (value == 0) value = 0;  // no "-0.00"
  // The largest double has 309 whole digits, so sign, point and two decimals still fit.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  const std::string_view plain(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t sign = plain.front() == '-' ? 1 : 0;
  const std::size_t wholeDigits = plain.find('.') - sign;
  std::string out(plain.substr(0, sign));
  for (std::size_t i = 0; i < wholeDigits; ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567.891 has seven whole
    // digits, so commas precede indexes 1 and 4, giving "1,234,567.89".
    if (i > 0 && (wholeDigits - i) % 3 == 0) out += ',';
    out += plain[sign + i];
  }
  out.append(plain.substr(sign + wholeDigits));
  return out;
}

std::string ValueExtensions::ToKMBTFormat(std::string_view text) { return ToKMBTFormat(RoundOff(ToDouble(text))); }

std::optional<int> ValueExtensions::GetProfilePicture(int avtarIndex, bool isBot, int imageCount) {
  if (imageCount <= 0) return std::nullopt;
  const int last = imageCount - 1;
  if (last == 0) return 0;  // one image serves everybody
  // With 10 images last is 9, so 12 gives 3 and -4 becomes 5. A remainder of 0 turns into 9 for a
  // player and 1 for a bot, so image 0 is used only when it is the sole one.
  int index = avtarIndex % last;
  if (index < 0) index += last;
  if (index == 0) return isBot ? 1 : last;
  return index;
}

// Taking the last character also handles two-character ranks: "10H" gives "H". Shorter codes come
// back unchanged.
std::string ValueExtensions::CardSuit(std::string_view code) {
  if (code.size() < 2) {
    spdlog::error("length of string is empty or 1");
    return std::string(code);
  }
  return std::string(1, code.back());
}

}  // namespace Velmora
