#pragma once
// One HTTP request as the back end's handlers see it, and the answer they give. Plain
// values: the socket layer (HttpServer.cpp) fills and writes them, so no handler sees Beast.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tp::backend::http {

struct Request {
  std::string method;  // "GET", "POST", ...
  std::string path;    // target before '?', not decoded
  std::string query;   // after '?', not decoded
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remoteAddress;  // client address, for rate limits

  // The value of header `name` (any letter case), or "" when absent.
  [[nodiscard]] std::string_view header(std::string_view name) const;
  [[nodiscard]] bool hasHeader(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool close = false;  // end the connection after this answer

  static Response json(int status, std::string body) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
};

// True when a and b are equal regardless of ASCII letter case.
[[nodiscard]] bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace tp::backend::http
