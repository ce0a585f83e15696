/*
 * Looks up request headers by a linear scan that ignores case, as HTTP field names require.
 */
#include "backend/http/HttpMessage.hpp"

#include <cctype>

namespace tp::backend::http {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts keep bytes above 127 valid for tolower().
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string_view Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The first match wins when a header is repeated.
    if (equalsIgnoreCase(key, name)) return value;
  }
  // Looks the same as an empty header; hasHeader() tells them apart.
  return {};
}

bool Request::hasHeader(std::string_view name) const {
  for (const auto& entry : headers) {
    if (equalsIgnoreCase(entry.first, name)) return true;
  }
  return false;
}

}  // namespace tp::backend::http
