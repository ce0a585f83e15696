/*
 * Sends a request to the back end and reduces the outcome to one ApiStatus. send() packs
 * everything a retry needs into a shared Call, and attempt() sends a copy of its request, calling
 * itself again from the completion callback while tries remain. The Call lives as long as a
 * callback holds it.
 */
#include "table/ServerApi.hpp"

#include <spdlog/spdlog.h>

namespace tp::table {

struct ServerApi::Call {
  tp::engine::HttpRequest request;
  bool withPlayerToken = false;
  std::weak_ptr<void> alive;
  Done done;
  int triesLeft = 0;
};

ServerApi::ServerApi(std::string baseUrl, std::string secret, tp::engine::HttpClient& http, double timeoutSeconds,
                     int tries)
    : baseUrl_(std::move(baseUrl)),
      secret_(std::move(secret)),
      http_(http),
      timeoutSeconds_(timeoutSeconds),
      tries_(tries) {
  while (!baseUrl_.empty() && baseUrl_.back() == '/') baseUrl_.pop_back();
}

void ServerApi::send(const std::string& method, const std::string& path, const std::string& body,
                     const std::optional<std::string>& playerToken, std::weak_ptr<void> alive, Done done) {
  auto call = std::make_shared<Call>();
  call->request.method = method;
  call->request.url = baseUrl_ + "/server/v1/" + path;
  call->request.headers = {{"Authorization", "Bearer " + secret_}, {"Content-Type", "application/json"}};
  if (playerToken) call->request.headers.emplace_back("X-Player-Token", *playerToken);
  call->request.body = body;
  call->request.timeoutSeconds = timeoutSeconds_;
  call->withPlayerToken = playerToken.has_value();
  call->alive = std::move(alive);
  call->done = std::move(done);
  call->triesLeft = tries_;
  attempt(call);
}

void ServerApi::attempt(const std::shared_ptr<Call>& call) {
  // Counted before sending: 3 tries mean at most 3 requests, and even a setting of 0 sends one.
  --call->triesLeft;
  // The callback is set on a copy. Set on call->request, it would hold the Call that holds it, and
  // neither would be freed.
  tp::engine::HttpRequest request = call->request;
  const std::string path = request.url.substr(baseUrl_.size());
  request.onDone = [this, call, path](const tp::engine::HttpTransfer& transfer) {
    // Comes first, before any use of members or `done`; an expired token also ends the retries.
    if (call->alive.expired()) return;
    ApiAnswer answer;
    answer.code = transfer.responseCode();
    answer.body = transfer.text();
    // The order of the cases matters. A 403 with a player token falls through to Refused, as it
    // may concern the player; without one it points to the secret. What no case claims, such as
    // 429, 503 or a failed connection, is retried at once, and the last failure becomes
    // Unreachable with its code kept.
    const bool answered = transfer.result() == tp::engine::HttpResult::Success;
    if (answered && answer.code >= 200 && answer.code < 300) {
      answer.status = ApiStatus::Done;
    } else if (answered && (answer.code == 401 || (answer.code == 403 && !call->withPlayerToken))) {
      spdlog::error("back end refused the server secret ({} on {}): check backendServerSecret", answer.code, path);
      answer.status = ApiStatus::Unauthorized;
    } else if (answered && answer.code >= 400 && answer.code < 500 && answer.code != 429) {
      // A 429 is the back end's rate limit, not a refusal: tried again like a server fault.
      answer.status = ApiStatus::Refused;
    } else if (call->triesLeft > 0) {
      spdlog::warn("back end call {} failed ({}), trying again", path,
                   answered ? std::to_string(answer.code) : transfer.error());
      attempt(call);
      return;
    } else {
      spdlog::warn("back end unreachable for {}", path);
      answer.status = ApiStatus::Unreachable;
    }
    call->done(answer);
  };
  (void)http_.send(std::move(request));
}

}  // namespace tp::table
