/*
 * Turns the text of HTTP requests into fields, parts and number strings, and encodes text for
 * links. The parsers walk string views and copy out what they return, so results do not depend on
 * the input's lifetime. Forms are split first and decoded afterwards through percentDecode;
 * multipart bodies are cut at the delimiter built from the boundary that multipartBoundary
 * extracts. rawNumberText runs Boost.JSON's streaming parser with NumberFinder as its handler to
 * keep a number's digits as written. Malformed input gives an empty optional, not an exception.
 */
#include "backend/http/WireText.hpp"

#include "backend/http/HttpMessage.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <cctype>

namespace tp::backend::http {

namespace {

// Gives 0 to 15, or -1 for a character that is no hex digit, which percentDecode tests for.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips a carriage return only at the end, where a line cut at its line feed would leave one.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The value of parameter `name` in a header value such as `form-data; name="photo"`.
std::string headerParameter(std::string_view value, std::string_view name) {
  // Each round starts after a ';', so the leading "form-data" or media type is never taken for a
  // parameter.
  std::size_t at = 0;
  while ((at = value.find(';', at)) != std::string_view::npos) {
    ++at;
    std::string_view rest = trim(value.substr(at));
    const auto equals = rest.find('=');
    // No '=' in the rest means that no later parameter can match either; the loop then runs out of
    // semicolons and returns "".
    if (equals == std::string_view::npos) continue;
    if (!equalsIgnoreCase(trim(rest.substr(0, equals)), name)) continue;
    rest = rest.substr(equals + 1);
    if (!rest.empty() && rest.front() == '"') {
      const auto close = rest.find('"', 1);
      // For "photo" in quotes the closing quote is at 6, so 5 characters are taken from index 1.
      // Without a closing quote the rest of the value is used. Backslash escapes are not undone.
      return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(trim(rest.substr(0, rest.find(';'))));
  }
  return {};
}

// Collects the number text of one top-level key while Boost.JSON's parser walks the text.
struct NumberFinder {
  // The parser requires these limits from its handler; the largest size_t means none is set here.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  std::string_view wanted;
  // Is 1 directly inside the outer object. Arrays count too, so in {"a":[5]} the 5 is at depth 2
  // and is not taken for the value of "a".
  int depth = 0;
  std::string key;
  // Set anew by each top-level key, so it holds for just the value that follows the wanted one.
  bool inWantedValue = false;
  std::string number;
  std::optional<std::string> found;

  bool on_document_begin(boost::system::error_code&) { return true; }
  bool on_document_end(boost::system::error_code&) { return true; }
  bool on_object_begin(boost::system::error_code&) { return ++depth, true; }
  bool on_object_end(std::size_t, boost::system::error_code&) { return --depth, true; }
  bool on_array_begin(boost::system::error_code&) { return ++depth, true; }
  bool on_array_end(std::size_t, boost::system::error_code&) { return --depth, true; }
  bool on_key_part(boost::json::string_view s, std::size_t, boost::system::error_code&) {
    // A key may come in several pieces; on_key adds the last one and compares the whole.
    if (depth == 1) key.append(s.data(), s.size());
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::system::error_code&) {
    if (depth == 1) {
      key.append(s.data(), s.size());
      inWantedValue = key == wanted;
      key.clear();
    }
    return true;
  }
  bool on_string_part(boost::json::string_view, std::size_t, boost::system::error_code&) { return true; }
  bool on_string(boost::json::string_view, std::size_t, boost::system::error_code&) { return true; }
  bool on_number_part(boost::json::string_view s, boost::system::error_code&) {
    if (depth == 1 && inWantedValue) number.append(s.data(), s.size());
    return true;
  }
  // Integers and doubles all end here with their source text, so "10.50" keeps its final zero. As
  // with keys, this text is the last piece, after those on_number_part gathered.
  bool onNumber(boost::json::string_view s) {
    if (depth == 1 && inWantedValue) {
      number.append(s.data(), s.size());
      // When the key occurs more than once, the first number stays.
      if (!found) found = number;
      number.clear();
    }
    return true;
  }
  bool on_int64(std::int64_t, boost::json::string_view s, boost::system::error_code&) { return onNumber(s); }
  bool on_uint64(std::uint64_t, boost::json::string_view s, boost::system::error_code&) { return onNumber(s); }
  bool on_double(double, boost::json::string_view s, boost::system::error_code&) { return onNumber(s); }
  bool on_bool(bool, boost::system::error_code&) { return true; }
  bool on_null(boost::system::error_code&) { return true; }
  bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }
};

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must be there: "%41" has size 3 and passes with i at 0, while "%4" has size 2
      // and is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, the character '/'. Any byte value can result, zero included.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string percentEncode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Read as unsigned char, because isalnum is undefined for negative values and the shift below
  // must give an index from 0 to 15.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // '/' is 0x2F: the high half 2 gives '2' and the low half 15 gives 'F', so "%2F" is written.
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

std::optional<FormFields> parseForm(std::string_view text, bool plusIsSpace) {
  FormFields fields;
  while (!text.empty()) {
    const auto amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
    // Skips the gaps that "a=1&&b=2" or a trailing '&' leaves.
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    // Decoding comes after the split, so an escaped '&' or '=' stays part of its text: "a=1%262"
    // gives the value "1&2". A pair without '=' becomes a key with an empty value.
    auto key = percentDecode(pair.substr(0, equals), plusIsSpace);
    auto value = percentDecode(equals == std::string_view::npos ? "" : pair.substr(equals + 1), plusIsSpace);
    if (!key || !value) return std::nullopt;
    fields.emplace_back(std::move(*key), std::move(*value));
  }
  return fields;
}

// The pointer leads into fields and holds only while that vector lives unchanged. Names are
// compared with their letter case.
const std::string* findField(const FormFields& fields, std::string_view key) {
  for (const auto& [name, value] : fields) {
    if (name == key) return &value;
  }
  return nullptr;
}

std::optional<std::string> multipartBoundary(std::string_view contentType) {
  const std::string_view type = trim(contentType.substr(0, contentType.find(';')));
  if (!equalsIgnoreCase(type, "multipart/form-data")) return std::nullopt;
  std::string boundary = headerParameter(contentType, "boundary");
  // RFC 2046 allows a boundary at most 70 characters.
  if (boundary.empty() || boundary.size() > 70) return std::nullopt;
  return boundary;
}

std::optional<std::vector<Part>> parseMultipart(std::string_view body, std::string_view boundary) {
  const std::string delimiter = "--" + std::string(boundary);
  std::vector<Part> parts;
  // Anything before the first delimiter is skipped as preamble.
  auto at = body.find(delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  at += delimiter.size();
  for (;;) {
    // at stands just behind a delimiter here: "--" ends the body, a line break opens another part,
    // and anything else is broken framing.
    if (body.substr(at, 2) == "--") return parts;  // the closing delimiter
    if (body.substr(at, 2) != "\r\n") return std::nullopt;
    at += 2;
    const auto headersEnd = body.find("\r\n\r\n", at);
    // Every part needs a blank line after its headers, even if its content is empty.
    if (headersEnd == std::string_view::npos) return std::nullopt;
    Part part;
    std::string_view headers = body.substr(at, headersEnd - at);
    while (!headers.empty()) {
      const auto lineEnd = headers.find("\r\n");
      const std::string_view line = headers.substr(0, lineEnd);
      headers = lineEnd == std::string_view::npos ? std::string_view{} : headers.substr(lineEnd + 2);
      const auto colon = line.find(':');
      if (colon == std::string_view::npos) return std::nullopt;
      const std::string_view name = trim(line.substr(0, colon));
      const std::string_view value = trim(line.substr(colon + 1));
      if (equalsIgnoreCase(name, "Content-Disposition")) {
        part.name = headerParameter(value, "name");
        part.fileName = headerParameter(value, "filename");
      } else if (equalsIgnoreCase(name, "Content-Type")) {
        part.contentType = std::string(value);
      }
    }
    const auto contentStart = headersEnd + 4;
    // The line break before a delimiter belongs to the delimiter, so it is searched for with it
    // and left out of the part's body.
    const auto next = body.find("\r\n" + delimiter, contentStart);
    if (next == std::string_view::npos) return std::nullopt;
    part.body = std::string(body.substr(contentStart, next - contentStart));
    parts.push_back(std::move(part));
    // With boundary "X" the delimiter "--X" has 3 characters, so a match at 50 moves at to 55,
    // past the line break and the delimiter.
    at = next + 2 + delimiter.size();
  }
}

std::optional<std::string> rawNumberText(std::string_view json, std::string_view key) {
  boost::json::basic_parser<NumberFinder> parser(boost::json::parse_options{});
  parser.handler().wanted = key;
  boost::system::error_code ec;
  // The false says that no more text follows, so the parser finishes with this one buffer.
  parser.write_some(false, json.data(), json.size(), ec);
  if (ec) return std::nullopt;
  return parser.handler().found;
}

bool isJsonContentType(std::string_view contentType) {
  return equalsIgnoreCase(trim(contentType.substr(0, contentType.find(';'))), "application/json");
}

}  // namespace tp::backend::http
