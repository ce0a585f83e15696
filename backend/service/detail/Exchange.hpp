#pragma once
// One request on its way through Backend: the request, its id, its query and JSON body
// read once, the session it carries, and the shapes of the answers. Only Backend's .cpp
// files use it.

#include "backend/service/Backend.hpp"

#include "api/records/BaseOutput.hpp"
#include "backend/http/WireText.hpp"
#include "common/json/JsonRecord.hpp"

#include <boost/json/value.hpp>

#include <optional>
#include <string>

namespace tp::backend {

namespace answer {

inline constexpr const char* kInvalidRequest = "Invalid request.";

// Rewrites the number of every money key (balance, cash, win, bonus, amount, the earnings and
// rewards) with exactly two decimals: "12.5" becomes "12.50", "100.0" becomes "100.00". The
// record layer writes the client's double fields in their shortest form; a quoted key can only
// be a key here, since quotes inside strings are escaped.
void writeMoneyWithTwoDecimals(std::string& json);

// An envelope-only answer on /api/Client/.
[[nodiscard]] http::Response envelope(bool status, bool validSession, const std::string& message);
// A refusal: status false, a valid session, the player's text.
[[nodiscard]] inline http::Response refusal(const std::string& message) { return envelope(false, true, message); }
[[nodiscard]] inline http::Response success(const std::string& message = "") { return envelope(true, true, message); }
[[nodiscard]] http::Response invalidSession();
// 400/413/415/404/405/500 with the envelope and `message`.
[[nodiscard]] http::Response error(int httpStatus, const std::string& message);

// A record answer: status true, session valid, the record's own keys.
template <class Output>
[[nodiscard]] http::Response record(Output output) {
  output.status = true;
  output.isValidSession = true;
  std::string text = json::toJson(output);
  writeMoneyWithTwoDecimals(text);
  return http::Response::json(200, std::move(text));
}

// A JSON answer of the server or operator API.
[[nodiscard]] http::Response apiJson(int httpStatus, const boost::json::value& body);
[[nodiscard]] http::Response apiError(int httpStatus, std::string_view code);

}  // namespace answer

class Backend::Exchange {
 public:
  explicit Exchange(http::Request& request) : request(request) {}

  http::Request& request;

  // The decoded query (an empty list when it does not decode: queryBroken() tells).
  [[nodiscard]] const http::FormFields& query();
  [[nodiscard]] bool queryBroken() {
    (void)query();
    return queryBroken_;
  }
  // The query value of `key`, if present.
  [[nodiscard]] const std::string* queryValue(std::string_view key) { return http::findField(query(), key); }

  // Reads the body as JSON: empty or an object (empty reads as {}). Nothing when it is not,
  // or when it is not typed as JSON; `failure` then holds the answer to give.
  [[nodiscard]] const boost::json::object* jsonBody(http::Response& failure);
  // The body's JSON read into a record; nothing (and `failure` set) when a key has the wrong type.
  template <class Input>
  [[nodiscard]] std::optional<Input> bodyRecord(http::Response& failure) {
    const auto* object = jsonBody(failure);
    if (!object) return std::nullopt;
    auto input = json::fromValue<Input>(boost::json::value(*object));
    if (!input) failure = answer::error(400, answer::kInvalidRequest);
    return input;
  }

  std::optional<SessionInfo> session;
  bool admitted = false;  // a table server's request whose secret and limits were checked before it was queued

 private:
  bool queryRead_ = false;
  bool queryBroken_ = false;
  http::FormFields query_;
  bool bodyRead_ = false;
  std::optional<boost::json::object> body_;
  std::optional<http::Response> bodyFailure_;
};

}  // namespace tp::backend
