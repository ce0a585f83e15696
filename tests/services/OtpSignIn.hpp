#pragma once
// A player signed in on the real tp-backend by one-time password, over HTTP as the login
// screen does it: the code is asked for, read from the back end's outbox and verified.

#include "tests/backend/BackendProcess.hpp"
#include "tests/backend/HttpTestClient.hpp"

#include <boost/json.hpp>

#include <string>

namespace Velmora::test {

// The mobile number a test's own player signs in with.
inline constexpr const char* kTestMobile = "919812345678";

struct OtpSignIn {
  std::string userId;  // both "" when a step failed
  std::string token;
};

inline OtpSignIn signInByOtp(const tp::backend::test::BackendProcess& backend, const std::string& mobile) {
  tp::backend::test::HttpTestClient http(backend.port());
  if (http.request("POST", "/api/Client/Login/GenerateOtp", R"({"mobile":")" + mobile + "\"}").status != 200) return {};
  const auto reply =
      http.request("POST", "/api/Client/Login/VerifyOtp",
                   R"({"mobile":")" + mobile + R"(","otp":")" + backend.lastCode(mobile) + R"(","referralCode":""})");
  boost::system::error_code ec;
  const boost::json::value answer = boost::json::parse(reply.body, ec);
  const auto* fields = !ec ? answer.if_object() : nullptr;
  const auto* userId = fields != nullptr ? fields->if_contains("userId") : nullptr;
  const auto* token = fields != nullptr ? fields->if_contains("token") : nullptr;
  if (reply.status != 200 || userId == nullptr || !userId->is_string() || token == nullptr || !token->is_string())
    return {};
  return {std::string(userId->as_string()), std::string(token->as_string())};
}

}  // namespace Velmora::test
