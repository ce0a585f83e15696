#pragma once

#include "tests/support/RecordedPart.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tp::test {

// One request as the fixture server received it, with readers for headers, query keys and
// multipart bodies.
struct RecordedRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // target without the query, e.g. "/api/Client/Login/VerifyOtp"
  std::string query;   // raw text after '?', "" when none
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;

  // The first header of that name (letter case ignored), or nothing.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
  // The decoded value of a query key ('+' and %XX decoded), or nothing.
  [[nodiscard]] std::optional<std::string> queryParam(std::string_view key) const;
  // The parts of a multipart/form-data body in order; empty for any other body.
  [[nodiscard]] std::vector<RecordedPart> parts() const;
  // The first part with that field name, or nothing.
  [[nodiscard]] std::optional<RecordedPart> part(std::string_view name) const;
};

}  // namespace tp::test
