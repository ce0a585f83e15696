#pragma once
// Reading and writing the text forms of HTTP requests: percent-encoding, query strings and
// forms, multipart bodies, and the raw text of a JSON number (amounts are read from it,
// never through a binary double).
// Thread safety: pure functions.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tp::backend::http {

// Decodes %XX escapes (and '+' as a blank when `plusIsSpace`); nothing on a bad escape.
[[nodiscard]] std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace);
// Encodes everything but the RFC 3986 unreserved characters.
[[nodiscard]] std::string percentEncode(std::string_view text);

// "a=1&b=two" (a query or an x-www-form-urlencoded body); nothing on a bad escape.
using FormFields = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] std::optional<FormFields> parseForm(std::string_view text, bool plusIsSpace);
// The first value of `key`, if present.
[[nodiscard]] const std::string* findField(const FormFields& fields, std::string_view key);

// One part of a multipart/form-data body.
struct Part {
  std::string name;
  std::string fileName;  // "" for text parts; never used as a path
  std::string contentType;
  std::string body;
};
// The boundary parameter of a multipart/form-data content type; nothing for another type.
[[nodiscard]] std::optional<std::string> multipartBoundary(std::string_view contentType);
// Splits a body at its boundary; nothing when the framing is broken.
[[nodiscard]] std::optional<std::vector<Part>> parseMultipart(std::string_view body, std::string_view boundary);

// The text of the number that top-level key `key` of a JSON object holds ("10.50"); nothing
// when the key is absent or not a number. The text must already be a valid JSON object.
[[nodiscard]] std::optional<std::string> rawNumberText(std::string_view json, std::string_view key);

// Whether a content type is JSON: "application/json", parameters allowed.
[[nodiscard]] bool isJsonContentType(std::string_view contentType);

}  // namespace tp::backend::http
