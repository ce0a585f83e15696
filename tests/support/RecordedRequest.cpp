/*
 * Answers questions about a recorded HTTP request by parsing its raw fields again on each call;
 * nothing is cached, and results are copies that outlive the request. The multipart path builds on
 * the rest: part() searches what parts() returns, parts() takes the boundary from header(), and
 * parsePart() splits each piece into headers and body. Absent headers, keys and parts come back as
 * nullopt, while a body that is not multipart gives an empty list.
 */
#include "tests/support/RecordedRequest.hpp"

#include <algorithm>
#include <cctype>

namespace tp::test {
namespace {

// The casts matter: std::tolower is undefined for negative values, which a plain char above 127
// may be.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "a%41+b" becomes "aA b". A '%' without two hex digits after it is kept as it stands, so
// std::stoi only sees valid input.
std::string decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The value of `key` among the "; key=value" parameters of a header value, unquoted.
std::string parameter(std::string_view value, std::string_view key) {
  std::size_t at = 0;
  // Starts after the first ';', so the leading value, such as form-data, is not taken for a
  // parameter.
  while ((at = value.find(';', at)) != std::string_view::npos) {
    ++at;
    const auto end = std::min(value.find(';', at), value.size());
    auto item = trim(value.substr(at, end - at));
    const auto equals = item.find('=');
    if (equals != std::string_view::npos && sameText(trim(item.substr(0, equals)), key)) {
      auto found = trim(item.substr(equals + 1));
      // The size check keeps a lone quote character from counting as both the opening and the
      // closing one.
      if (found.size() >= 2 && found.front() == '"' && found.back() == '"') found = found.substr(1, found.size() - 2);
      return std::string(found);
    }
  }
  return {};
}

RecordedPart parsePart(std::string_view raw) {
  RecordedPart part;
  const auto headEnd = raw.find("\r\n\r\n");
  const auto head = raw.substr(0, headEnd == std::string_view::npos ? raw.size() : headEnd);
  // Without a blank line the whole piece counts as headers and the body stays empty; otherwise the
  // 4 skips "\r\n\r\n".
  part.body = headEnd == std::string_view::npos ? std::string() : std::string(raw.substr(headEnd + 4));
  std::size_t at = 0;
  while (at < head.size()) {
    const auto end = std::min(head.find("\r\n", at), head.size());
    const auto line = head.substr(at, end - at);
    // After the last line this lies past head.size(), which ends the loop.
    at = end + 2;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const auto name = trim(line.substr(0, colon));
    const auto value = trim(line.substr(colon + 1));
    if (sameText(name, "Content-Disposition")) {
      part.name = parameter(value, "name");
      part.filename = parameter(value, "filename");
    } else if (sameText(name, "Content-Type")) {
      part.contentType = std::string(value);
    }
  }
  return part;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameText(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> RecordedRequest::queryParam(std::string_view key) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto end = std::min(rest.find('&'), rest.size());
    const auto item = rest.substr(0, end);
    const auto equals = item.find('=');
    // With no '=' the substr takes the whole item, so a bare key is found with an empty value
    // rather than reported as missing.
    if (decode(item.substr(0, equals)) == key) {
      return equals == std::string_view::npos ? std::string() : decode(item.substr(equals + 1));
    }
    // The last item has no '&' after it; the min keeps remove_prefix within the view.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return std::nullopt;
}

std::vector<RecordedPart> RecordedRequest::parts() const {
  const auto type = header("Content-Type");
  if (!type || type->find("multipart/form-data") == std::string::npos) return {};
  const std::string boundary = parameter(*type, "boundary");
  if (boundary.empty()) return {};
  const std::string delimiter = "--" + boundary;
  std::vector<RecordedPart> result;
  std::string_view rest = body;
  auto at = rest.find(delimiter);
  while (at != std::string_view::npos) {
    rest.remove_prefix(at + delimiter.size());
    if (rest.substr(0, 2) == "--") break;  // closing delimiter
    if (rest.substr(0, 2) == "\r\n") rest.remove_prefix(2);
    // The line break before a delimiter belongs to the delimiter, so it is left out of the part's
    // body. A last part with no delimiter after it is dropped.
    const auto next = rest.find("\r\n" + delimiter);
    if (next == std::string_view::npos) break;
    result.push_back(parsePart(rest.substr(0, next)));
    // Steps over that line break to the dashes, so the next round removes exactly the delimiter.
    at = next + 2;
  }
  return result;
}

std::optional<RecordedPart> RecordedRequest::part(std::string_view name) const {
  for (auto& candidate : parts()) {
    if (candidate.name == name) return candidate;
  }
  return std::nullopt;
}

}  // namespace tp::test
