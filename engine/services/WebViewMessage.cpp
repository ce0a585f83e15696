/*
 * Turns a page's link into a path and decoded arguments. parse() cuts the link at "://", '?', '&'
 * and '=' before decode() runs on the pieces, so an escaped separator such as %26 stays inside its
 * value. Malformed links are not rejected; they still give a message.
 */
#include "engine/services/WebViewMessage.hpp"

#include <cctype>

namespace tp::engine {
namespace {

// Expects a hex digit, which decode() checks first: 'F' is lowered to 'f' and gives 5 + 10 = 15.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

std::string decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands: "%41" becomes "A", "100%" stays
    // "100%".
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

WebViewMessage WebViewMessage::parse(std::string_view link) {
  WebViewMessage message;
  message.raw = std::string(link);
  const auto scheme = link.find("://");
  std::string_view rest = scheme == std::string_view::npos ? link : link.substr(scheme + 3);
  const auto question = rest.find('?');
  std::string_view path = rest.substr(0, question);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  message.path = decode(path);
  if (question == std::string_view::npos) return message;
  std::string_view query = rest.substr(question + 1);
  while (!query.empty()) {
    const auto end = std::min(query.find('&'), query.size());
    const auto item = query.substr(0, end);
    const auto equals = item.find('=');
    if (!item.empty()) {
      // A repeated key keeps its last value.
      message.args[decode(item.substr(0, equals))] =
          equals == std::string_view::npos ? std::string() : decode(item.substr(equals + 1));
    }
    query.remove_prefix(std::min(end + 1, query.size()));
  }
  return message;
}

std::string WebViewMessage::arg(const std::string& key) const {
  auto it = args.find(key);
  return it == args.end() ? std::string() : it->second;
}

}  // namespace tp::engine
