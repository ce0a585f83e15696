/*
 * Builds requests by hand, passes them to the back end and returns each answer both raw and
 * parsed. client, server and admin only add a path prefix and a bearer token before they go
 * through call. SetUp runs start, which a test may run again to reopen the same database, while
 * the clock, the sender and the settings keep their state in the fixture. signIn and deposit use
 * the ordinary endpoints, so a test signs in first and hands the token on to wallet or deposit.
 */
#pragma once
// The whole back end in the test's process: a temporary SQLite file, a manual clock, an OTP
// sender that keeps the codes, and Backend::handle called directly (no sockets), so every
// time-dependent rule runs on the manual clock.

#include "backend/BackendSettings.hpp"
#include "backend/core/WallClock.hpp"
#include "backend/service/Backend.hpp"
#include "backend/storage/SqliteStore.hpp"
#include "tests/support/TempFolder.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tp::backend::test {

inline constexpr const char* kServerSecret = "server-secret-for-tests-0123";
inline constexpr const char* kAdminSecret = "admin-secret-for-tests-01234";

// Keeps the last code sent to each number.
class RecordingOtpSender final : public OtpSender {
 public:
  // The lock lets codes be sent on one thread and read on another. A newer code replaces the older
  // one for the same number.
  void send(const std::string& mobile, const std::string& code, std::int64_t) override {
    std::lock_guard guard(lock_);
    codes_[mobile] = code;
  }
  std::string codeFor(const std::string& mobile) {
    std::lock_guard guard(lock_);
    // A number that was never sent a code gives "", because operator[] adds an empty entry for it.
    return codes_[mobile];
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::string> codes_;
};

struct Answer {
  int status = 0;
  std::string text;
  boost::json::value json;  // null when the body is not JSON
  http::Response raw;

  // The is_object test makes an HTML or empty body count as not ok. An object without "status"
  // still throws from at().
  [[nodiscard]] bool ok() const { return json.is_object() && json.as_object().at("status").as_bool(); }
  [[nodiscard]] std::string message() const { return std::string(json.at("message").as_string()); }
  [[nodiscard]] bool validSession() const { return json.at("isValidSession").as_bool(); }
  // Converts from whole and fractional JSON numbers alike, so 250 and 250.0 both read as 250. A
  // number sent as a string throws.
  [[nodiscard]] double number(std::string_view key) const { return json.at(key).to_number<double>(); }
};

class BackendFixture : public ::testing::Test {
 protected:
  // 20,454 days after 1970-01-01, times 86,400,000 ms a day.
  static constexpr std::int64_t kStartMs = 1'767'225'600'000;  // 2026-01-01 00:00 UTC

  // The secrets are set in the constructor because SetUp passes the settings to the Backend
  // straight afterwards.
  BackendFixture() { settings.serverSecret = kServerSecret, settings.adminSecret = kAdminSecret; }

  void SetUp() override { start(); }

  // (Re)creates the back end over the same database file.
  void start(bool seed = true) {
    // The old Backend was built on *store, so it has to go before the store under it is replaced.
    backend.reset();
    store = std::make_unique<SqliteStore>((folder.path() / "backend.sqlite").string(), seed);
    backend = std::make_unique<Backend>(settings, "http://backend.test", folder.path(),
                                        "otp-pepper-for-tests-0123456789", *store, clock, sender);
  }

  Answer call(const std::string& method, const std::string& target, const std::string& body = "",
              const std::string& token = "", std::vector<std::pair<std::string, std::string>> headers = {},
              const std::string& contentType = "application/json") {
    http::Request request;
    request.method = method;
    const auto question = target.find('?');
    // "/pay?OrderNo=7" becomes path "/pay" and query "OrderNo=7". Without a question mark, substr
    // takes the whole target and the query stays empty.
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    request.body = body;
    // A test can change this field to make its next calls come from another address.
    request.remoteAddress = remoteAddress;
    request.headers = std::move(headers);
    // An empty content type or token leaves its header out altogether, so a test can send a
    // request without one.
    if (!contentType.empty()) request.headers.emplace_back("Content-Type", contentType);
    if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
    Answer answer;
    answer.raw = backend->handle(request);
    answer.status = answer.raw.status;
    answer.text = answer.raw.body;
    boost::system::error_code ec;
    answer.json = boost::json::parse(answer.text, ec);
    // Pages such as the payment form are not JSON; they leave json null and are read through text.
    if (ec) answer.json = nullptr;
    return answer;
  }

  Answer client(const std::string& method, const std::string& endpoint, const std::string& body,
                const std::string& token, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return call(method, "/api/Client/" + endpoint, body, token, std::move(headers));
  }

  Answer server(const std::string& method, const std::string& path, const std::string& body = "") {
    return call(method, "/server/v1/" + path, body, kServerSecret);
  }

  Answer admin(const std::string& method, const std::string& path, const std::string& body = "") {
    return call(method, "/admin/v1/" + path, body, kAdminSecret);
  }

  // Signs `mobile` in through the one-time password; returns the token and the user id.
  std::pair<std::string, std::string> signIn(const std::string& mobile, const std::string& referral = "") {
    // Each sign-in moves the clock on by 31 seconds, which a test that measures time has to allow
    // for.
    clock.advanceMs(31'000);  // past the per-number pause between codes
    EXPECT_TRUE(client("POST", "Login/GenerateOtp", R"({"mobile":")" + mobile + R"("})", "").ok());
    const Answer verified = client("POST", "Login/VerifyOtp",
                                   R"({"mobile":")" + mobile + R"(","otp":")" + sender.codeFor(mobile) +
                                       R"(","referralCode":")" + referral + R"("})",
                                   "");
    EXPECT_TRUE(verified.ok()) << verified.text;
    return {std::string(verified.json.at("token").as_string()), std::string(verified.json.at("userId").as_string())};
  }

  // Balance fields of GetUserDetails.
  boost::json::object wallet(const std::string& token) {
    return client("GET", "GameUsers/GetUserDetails", "", token).json.as_object();
  }

  // Deposits `amount` rupees through an order and the payment simulator's confirm step.
  void deposit(const std::string& token, const std::string& userId, const std::string& mobile, int rupees) {
    const Answer order = client("POST", "Orders/CreateOrder",
                                R"({"userId":")" + userId + R"(","amount":)" + std::to_string(rupees) + ".0}", token);
    // A failed ASSERT_ here leaves deposit() only. The calling test goes on, with the money not
    // paid in.
    ASSERT_TRUE(order.ok()) << order.text;
    const std::string id = std::to_string(order.json.at("orderId").as_int64());
    const Answer page = call(
        "GET", "/pay?OrderNo=" + id + "&TotalAmount=" + std::to_string(rupees) + "&CustomerName=x&MobileNo=" + mobile);
    const auto at = page.text.find("name=\"nonce\" value=\"");
    ASSERT_NE(at, std::string::npos) << page.text;
    // The searched text name="nonce" value=" is 20 characters long, so at + 20 is the first
    // character of the nonce, and the next 32 are taken.
    const std::string nonce = page.text.substr(at + 20, 32);
    // No bearer token is sent: the order number and the nonce from the page are what identify the
    // payment.
    const Answer paid = call("POST", "/pay/confirm", "OrderNo=" + id + "&nonce=" + nonce, "",
                             {{"Accept", "application/json"}}, "application/x-www-form-urlencoded");
    ASSERT_EQ(paid.status, 200) << paid.text;
  }

  // The order of these members matters. They are destroyed from the bottom up: the Backend first,
  // then its store, then the sender and clock it was given, and the folder with the database last.
  tp::test::TempFolder folder;
  ManualWallClock clock{kStartMs};
  RecordingOtpSender sender;
  BackendSettings settings;
  std::string remoteAddress = "127.0.0.1";
  std::unique_ptr<SqliteStore> store;
  std::unique_ptr<Backend> backend;
};

}  // namespace tp::backend::test
