/*
 * Turns the raw header lines a client reports into name and value pairs and looks them up ignoring
 * letter case. Pairs stay in arrival order, so a lookup gives the first of several with one name.
 */
#include "engine/services/HttpTransfer.hpp"

#include <algorithm>
#include <cctype>

namespace tp::engine {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::string> HttpTransfer::responseHeader(std::string_view name) const {
  for (const auto& [key, value] : responseHeaders_) {
    if (sameText(key, name)) return value;
  }
  return std::nullopt;
}

void HttpTransfer::addHeaderLine(std::string_view line) {
  line = trim(line);
  if (line.starts_with("HTTP/")) {
    responseHeaders_.clear();
    return;
  }
  const auto colon = line.find(':');
  // Lines without a colon, such as the blank line that ends the head, add nothing.
  if (colon == std::string_view::npos) return;
  // Just the first colon splits, so "Time: 10:30" is stored as "Time" and "10:30".
  responseHeaders_.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
}

}  // namespace tp::engine
