#pragma once

#include "engine/services/MultipartForm.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tp::engine {

class HttpTransfer;

// What to send: method, address, headers and either a raw body or a multipart form.
struct HttpRequest {
  std::string method = "GET";  // GET, POST, PUT, DELETE (any token is passed through)
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;                   // raw bytes; sent with any method when not empty
  std::optional<MultipartForm> form;  // replaces `body`; the method should be POST
  // Seconds on the client's time source after which the transfer ends as TimedOut; 0: none.
  double timeoutSeconds = 0;
  // When set, the response body goes to this file instead of text(); it is written beside
  // as `downloadPath` + ".part" and renamed only when the transfer completes.
  std::string downloadPath;
  // Called from the client's poll() on the main thread when the transfer ends (any result).
  std::function<void(const HttpTransfer&)> onDone;
};

}  // namespace tp::engine
