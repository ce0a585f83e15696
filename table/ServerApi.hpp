#pragma once
// The back end's server API as the table server calls it: one request with the server
// secret, retried on a time-out, a connection error or a 5xx up to the configured tries, and
// one answer classified for the table. Answers arrive from the HTTP client's poll() on the
// main thread; none arrives after the caller's `alive` token is gone.
// Thread safety: main thread only.

#include "engine/services/HttpClient.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tp::table {

enum class ApiStatus {
  Done,          // 2xx
  Refused,       // a 4xx answer about this call (402 insufficient funds, 403 invalid session, ...)
  Unauthorized,  // 401, or 403 without a player token: the server secret is wrong
  Unreachable,   // every try timed out, failed to connect or got a 5xx
};

struct ApiAnswer {
  ApiStatus status = ApiStatus::Unreachable;
  long code = 0;
  std::string body;
};

class ServerApi {
 public:
  using Done = std::function<void(const ApiAnswer&)>;

  ServerApi(std::string baseUrl, std::string secret, tp::engine::HttpClient& http, double timeoutSeconds, int tries);

  // `path` below /server/v1/ ("games/R1-0a1b2c3d-1/entries"); `playerToken` goes in
  // X-Player-Token (and nowhere else). `done` runs only while `alive` does.
  void send(const std::string& method, const std::string& path, const std::string& body,
            const std::optional<std::string>& playerToken, std::weak_ptr<void> alive, Done done);

  [[nodiscard]] bool configured() const { return !baseUrl_.empty() && !secret_.empty(); }

 private:
  struct Call;
  void attempt(const std::shared_ptr<Call>& call);

  std::string baseUrl_;
  std::string secret_;
  tp::engine::HttpClient& http_;
  double timeoutSeconds_;
  int tries_;
};

}  // namespace tp::table
