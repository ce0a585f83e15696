#pragma once
// The start-up objects and the real portrait screens on a virtual clock, against a scripted
// loopback back end; past the version check, the test drives whichever screen it opens.

#include "tests/app/AppTestFixture.hpp"

#include "api/APIManager.hpp"
#include "lobby/LobbyScreens.hpp"

#include "engine/ui/Button.hpp"
#include "engine/ui/InputField.hpp"

#include <boost/json.hpp>

#include <string>

namespace Velmora::test {

inline constexpr const char* kGenerateOtpPath = "/api/Client/Login/GenerateOtp";
inline constexpr const char* kVerifyOtpPath = "/api/Client/Login/VerifyOtp";
inline constexpr const char* kGuestPath = "/api/Client/Login/GenerateGuestUser";
inline constexpr const char* kReferralPath = "/api/Client/Login/ValidateReferral";
inline constexpr const char* kUserDetailsPath = "/api/Client/GameUsers/GetUserDetails";
inline constexpr const char* kMessagesPath = "/api/Client/Messages/GetMessages";
inline constexpr const char* kGameDetailsPath = "/api/Client/Games/GetGameDetails";

inline std::string okAnswer(const std::string& fields = {}) {
  return R"({"status":true,"isValidSession":true,"message":"")" + (fields.empty() ? "" : "," + fields) + "}";
}
inline std::string refusal(const std::string& message) {
  return R"({"status":false,"isValidSession":true,"message":")" + message + R"("})";
}
// One field of a JSON request body, as text.
inline std::string bodyField(const std::string& body, const char* key) {
  const boost::json::value parsed = boost::json::parse(body);
  const boost::json::value& field = parsed.as_object().at(key);
  return field.is_string() ? std::string(field.as_string()) : boost::json::serialize(field);
}

class LobbyTest : public AppTest {
 protected:
  // Registers the screens with `lobbyConfig`, answers the version check as up to date and lets
  // the start-up flow open its next screen (the login screen for a fresh profile, the lobby
  // for a signed-in one).
  void startPastVersionCheck() {
    LobbyScreens::Register(tester->world(), headless.services(), lobbyConfig);
    server.on("GET", kLatestVersionPath).reply(200, latestVersionAnswer("1.9"));
    start();
    EXPECT_TRUE(awaitAnswers(1));
    tester->advance(1.1);
  }

  // Frames until `path` has had `hits` requests and every answer is applied.
  bool awaitRoute(const char* method, const char* path, int hits) {
    const bool answered = tp::test::framesUntil(
        [&] { return server.on(method, path).hits() >= hits && headless.http.activeCount() == 0; }, *tester,
        headless.http);
    tester->frames(2);
    return answered;
  }

  // Replaces an input field's text, as pasting into it does (its change listeners run).
  void setInput(const std::string& path, const std::string& text) {
    tester->object(path).getComponent<tp::engine::InputField>()->setText(text);
  }

  MainSceneConfig lobbyConfig;

  // The message of the newest open dialog, or "<none>".
  std::string topDialog() {
    auto open = dialogs();
    return open.empty() ? "<none>" : textOf(*open.back(), "Box/Message");
  }
  // Taps the newest open dialog's OK button and lets it close.
  void closeDialog() {
    const auto open = dialogs();
    ASSERT_FALSE(open.empty());
    tapIn(*open.back(), "Box/OkBtn");
    tester->advance(1.0);  // the closing animation
  }

  // Frames until `count` more requests than `baseline` have been answered and applied; moves
  // `baseline` on by `count`. A fixture sets `baseline` once its screen has loaded.
  bool answered(std::size_t count) {
    baseline += count;
    return awaitAnswers(baseline);
  }
  std::size_t baseline = 0;
};

}  // namespace Velmora::test
