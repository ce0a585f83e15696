#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tp::engine {

// A message a page sends through its web view's channel: a link of the view's message scheme,
// "scheme://path?key=value&...", given to the application as its path and decoded arguments.
struct WebViewMessage {
  std::string raw;                          // the link as the page sent it
  std::string path;                         // e.g. "close"
  std::map<std::string, std::string> args;  // %XX-decoded; a key without '=' maps to ""

  // Splits a link; text without "://" gives a message whose path is the whole text.
  static WebViewMessage parse(std::string_view link);
  // The argument's value, or "" when absent.
  [[nodiscard]] std::string arg(const std::string& key) const;
};

}  // namespace tp::engine
