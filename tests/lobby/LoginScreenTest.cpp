// The sign-in screen as a player uses it: number and password checks with their messages,
// sign-in and guest sign-in to the lobby, the referral panel, the resend timer, the back key,
// the wiped profile, and a password and token that never reach the log.

#include "tests/lobby/LobbyTestFixture.hpp"

#include "common/log/Logging.hpp"
#include "engine/ui/Text.hpp"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace Velmora::test {
namespace {

// Drives the sign-in screen by object path against a scripted server and judges it by panel state,
// texts, dialogs, route hit counts and request bodies. The fixture's constructor opens the screen
// on number entry, so a test begins there. The usual path is requestPassword, typePassword, a tap
// on the verify button, then awaitRoute before looking at the result. A route's answer has to be
// scripted before the tap that calls it, and a later reply on the same route replaces the earlier
// one while its hit count runs on.
constexpr const char* kSignedIn = R"("userId":"100001","token":"tok-5f2a9c0e77d1b3a4")";

class LoginScreenTest : public LobbyTest {
 protected:
  // The stale profile is written and flushed before the app starts, because opening the screen is
  // what has to erase it; written afterwards it would still be there and prove nothing.
  LoginScreenTest() {
    // A previous player's profile, which opening the screen must erase.
    headless.keyValueStore.setString("_name", "Previous");
    // The opposite of what the first test expects after opening, so that check can pass only if
    // the stored value is gone.
    headless.keyValueStore.setString("_isMusicEnabled", "False");
    headless.keyValueStore.flush();
    server.on("POST", kGenerateOtpPath).reply(200, okAnswer());
    server.on("GET", kUserDetailsPath).never();  // the lobby, once reached, waits
    startPastVersionCheck();
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions cannot be used in a
    // constructor.
    EXPECT_EQ(activeScreen(), "LoginScene");
  }

  // Fills both fields exactly as given, blanks included, and sends nothing; the tap on the button
  // is left to the caller.
  void enterNumber(const std::string& code, const std::string& number) {
    setInput("Canvas/LoginPanel/CountryCodeInput", code);
    setInput("Canvas/LoginPanel/PhoneInput", number);
  }
  // Waits for one hit more than the route has had so far, so a test can call this twice: the first
  // call waits for hit 1, the second for hit 2. It waits for the request, not for success, so it
  // also serves tests with a scripted refusal. A failed ASSERT here leaves only this helper, not
  // the calling test.
  void requestPassword(const std::string& number = "9876543210") {
    enterNumber("91", number);
    ASSERT_TRUE(tester->tap("Canvas/LoginPanel/GetOtpBtn"));
    ASSERT_TRUE(awaitRoute("POST", kGenerateOtpPath, server.on("POST", kGenerateOtpPath).hits() + 1));
  }
  void typePassword(const std::string& otp) { setInput("Canvas/VerifyPanel/OtpInput", otp); }
  // Both conditions count: a password panel shown while number entry is still visible is not a
  // finished switch.
  bool onVerifyPanel() { return tester->isActive("Canvas/VerifyPanel") && !tester->isActive("Canvas/LoginPanel"); }
};

TEST_F(LoginScreenTest, OpeningErasesTheStoredProfileAndShowsNumberEntry) {
  EXPECT_EQ(LocalPlayer::name(), "Guest");
  EXPECT_TRUE(LocalPlayer::isMusicEnabled());
  // Looks in the store itself, as the getters above would also look right if only the values in
  // memory had been reset.
  EXPECT_FALSE(headless.keyValueStore.hasKey("_name"));
  EXPECT_EQ(tester->text("Canvas/LoginPanel/CountryCodeInput"), "91");
  EXPECT_TRUE(tester->isActive("Canvas/LoginPanel/ApplyReferralBtn"));
  EXPECT_FALSE(tester->isActive("Canvas/LoginPanel/AppliedReferral"));
  EXPECT_FALSE(tester->isActive("Canvas/VerifyPanel"));
}

// Blank fields count as empty: two spaces are refused like no country code at all. The number "
// 1234 " has six characters but four digits, and is refused although five digits pass in the next
// test, so the length is taken after trimming.
TEST_F(LoginScreenTest, NumberChecksRefuseWithTheirMessagesAndSendNothing) {
  const struct {
    const char* code;
    const char* number;
    const char* message;
  } cases[] = {{"", "9876543210", "Invalid Country Code"},
               {"  ", "9876543210", "Invalid Country Code"},
               {"91", "1234", "Invalid Mobile Number"},
               {"91", " 1234 ", "Invalid Mobile Number"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "|" + c.number);
    enterNumber(c.code, c.number);
    tester->tap("Canvas/LoginPanel/GetOtpBtn");
    EXPECT_EQ(topDialog(), c.message);
    GeneralFX::instance()->CloseDialog(nullptr);
    // Gives the closed dialog time to go, so that the next case reads its own message and not this
    // one.
    tester->advance(1.0);
  }
  // Checked once after the loop, so it covers all the cases together.
  EXPECT_EQ(server.on("POST", kGenerateOtpPath).hits(), 0);
}

// Five digits is the shortest number accepted here, one more than the refused 1234. Code and
// number are joined without a plus sign or a space: "91" and "12345" give "9112345".
TEST_F(LoginScreenTest, FiveDigitNumberIsSentRightAfterTheCountryCode) {
  requestPassword("12345");
  EXPECT_EQ(bodyField(server.requestsTo("POST", kGenerateOtpPath).at(0).body, "mobile"), "9112345");
  EXPECT_TRUE(onVerifyPanel());
  EXPECT_EQ(tester->text("Canvas/VerifyPanel/MobileInfo"), "Sent to 9112345");
}

TEST_F(LoginScreenTest, RefusedPasswordRequestShowsTheBackEndsMessage) {
  // Replaces the constructor's accepting answer. The status is still 200, so the refusal has to be
  // read from the body.
  server.on("POST", kGenerateOtpPath).reply(200, refusal("Please wait 30 seconds before asking again."));
  requestPassword();
  EXPECT_EQ(topDialog(), "Please wait 30 seconds before asking again.");
  EXPECT_FALSE(onVerifyPanel());
  EXPECT_FALSE(GeneralFX::instance()->isLoadingOpen());
}

TEST_F(LoginScreenTest, DigitBoxesFollowTheTypedPassword) {
  requestPassword();
  typePassword("123");
  // Three digits typed into six boxes: the last three must be empty, not merely left unchecked.
  const char* expected[] = {"1", "2", "3", "", "", ""};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tester->text("Canvas/VerifyPanel/Digits/Digit" + std::to_string(i)), expected[i]) << i;
  }
  // The password shows once, in its boxes: the field's own line under them is not drawn.
  const auto* line = tester->object("Canvas/VerifyPanel/OtpInput/Text").getComponent<tp::engine::Text>();
  // Fatal, because the next line dereferences the pointer.
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->color.a, 0.0f);
}

TEST_F(LoginScreenTest, PasswordOfAnyOtherLengthIsRefusedUnsent) {
  requestPassword();
  // One digit short, one digit too many, empty, and only blanks; the last two end up alike once
  // trimmed.
  for (const char* otp : {"12345", "1234567", "", "   "}) {
    typePassword(otp);
    tester->tap("Canvas/VerifyPanel/VerifyBtn");
    EXPECT_EQ(topDialog(), "Invalid OTP") << otp;
    GeneralFX::instance()->CloseDialog(nullptr);
    tester->advance(1.0);
  }
  EXPECT_EQ(server.on("POST", kVerifyOtpPath).hits(), 0);
}

TEST_F(LoginScreenTest, TrimmedPasswordSignsInAndOpensTheLobby) {
  server.on("POST", kVerifyOtpPath).reply(200, okAnswer(kSignedIn));
  requestPassword();
  // Nine characters as typed, six after trimming. The length check must therefore work on the
  // trimmed text, and the trimmed text is also what has to be sent.
  typePassword("  123456 ");
  ASSERT_TRUE(tester->tap("Canvas/VerifyPanel/VerifyBtn"));
  ASSERT_TRUE(awaitRoute("POST", kVerifyOtpPath, 1));
  const auto sent = server.requestsTo("POST", kVerifyOtpPath).at(0);
  EXPECT_EQ(bodyField(sent.body, "otp"), "123456");
  EXPECT_EQ(bodyField(sent.body, "mobile"), "919876543210");
  EXPECT_EQ(bodyField(sent.body, "referralCode"), "");
  EXPECT_EQ(activeScreen(), "MainScene");
  // The id comes from the scripted answer, so this shows that the reply was taken over into
  // LocalPlayer.
  EXPECT_EQ(LocalPlayer::userId(), "100001");
  EXPECT_TRUE(LocalPlayer::isLoggedIn());
}

// The refusal arrives with status 200. The player must stay on the password panel, where another
// try is possible, and nothing may count as signed in.
TEST_F(LoginScreenTest, WrongPasswordKeepsThePlayerOnThePasswordPanel) {
  server.on("POST", kVerifyOtpPath).reply(200, refusal("Invalid OTP. 4 attempts left."));
  requestPassword();
  typePassword("000000");
  tester->tap("Canvas/VerifyPanel/VerifyBtn");
  ASSERT_TRUE(awaitRoute("POST", kVerifyOtpPath, 1));
  EXPECT_EQ(topDialog(), "Invalid OTP. 4 attempts left.");
  EXPECT_TRUE(onVerifyPanel());
  EXPECT_EQ(activeScreen(), "LoginScene");
  EXPECT_FALSE(LocalPlayer::isLoggedIn());
}

// No number is entered and no password requested; the guest route alone gives the session, and the
// token checked at the end is the one from its answer.
TEST_F(LoginScreenTest, GuestSignsInStraightFromNumberEntry) {
  server.on("POST", kGuestPath).reply(200, okAnswer(kSignedIn));
  ASSERT_TRUE(tester->tap("Canvas/LoginPanel/GuestBtn"));
  ASSERT_TRUE(awaitRoute("POST", kGuestPath, 1));
  EXPECT_EQ(activeScreen(), "MainScene");
  EXPECT_EQ(LocalPlayer::authToken(), "tok-5f2a9c0e77d1b3a4");
}

TEST_F(LoginScreenTest, RefusedGuestSignInSaysWhy) {
  // An empty body carries no message from the back end, so the general request error has to be
  // shown instead.
  server.on("POST", kGuestPath).reply(503, "");
  tester->tap("Canvas/LoginPanel/GuestBtn");
  ASSERT_TRUE(awaitRoute("POST", kGuestPath, 1));
  EXPECT_EQ(topDialog(), APIManager::kRequestError);
  EXPECT_EQ(activeScreen(), "LoginScene");
}

TEST_F(LoginScreenTest, ReferralCodeIsCheckedOnceAndSentWithTheSignIn) {
  ASSERT_TRUE(tester->tap("Canvas/LoginPanel/ApplyReferralBtn"));
  EXPECT_TRUE(tester->isActive("Canvas/ReferralPanel"));
  // Pressed with the field still empty. The error appears without waiting for a route, and the hit
  // count at the end of the test confirms that nothing was sent.
  tester->tap("Canvas/ReferralPanel/Box/ApplyBtn");
  EXPECT_EQ(tester->text("Canvas/ReferralPanel/Box/ErrorMsg"), "Referral Code cannot be empty");

  server.on("POST", kReferralPath).reply(200, refusal("Invalid referral code."));
  setInput("Canvas/ReferralPanel/Box/ReferralInput", "NOPE");
  tester->tap("Canvas/ReferralPanel/Box/ApplyBtn");
  ASSERT_TRUE(awaitRoute("POST", kReferralPath, 1));
  EXPECT_EQ(tester->text("Canvas/ReferralPanel/Box/ErrorMsg"), "Invalid referral code.");
  EXPECT_TRUE(tester->isActive("Canvas/ReferralPanel"));
  EXPECT_TRUE(tester->isActive("Canvas/LoginPanel/ApplyReferralBtn"));

  server.on("POST", kReferralPath).reply(200, okAnswer());
  setInput("Canvas/ReferralPanel/Box/ReferralInput", "ASHA2024");
  tester->tap("Canvas/ReferralPanel/Box/ApplyBtn");
  // The count includes the refused NOPE, so the accepted code is hit 2.
  ASSERT_TRUE(awaitRoute("POST", kReferralPath, 2));
  EXPECT_FALSE(tester->isActive("Canvas/ReferralPanel"));
  EXPECT_EQ(tester->text("Canvas/LoginPanel/AppliedReferral/SuccessMsg"), "\"ASHA2024\" Referral Code Applied");
  EXPECT_FALSE(tester->isActive("Canvas/LoginPanel/ApplyReferralBtn"));

  // It survives a trip to the password panel and back, and goes with the sign-in unchecked.
  server.on("POST", kVerifyOtpPath).reply(200, refusal("OTP expired. Please request a new OTP."));
  requestPassword();
  // Going back to number entry is what could lose the code. The second requestPassword then needs
  // the number panel again, as it fills and taps its controls.
  tester->tap("Canvas/VerifyPanel/ChangeMobileBtn");
  EXPECT_TRUE(tester->isActive("Canvas/LoginPanel/AppliedReferral"));
  requestPassword();
  typePassword("123456");
  tester->tap("Canvas/VerifyPanel/VerifyBtn");
  ASSERT_TRUE(awaitRoute("POST", kVerifyOtpPath, 1));
  EXPECT_EQ(bodyField(server.requestsTo("POST", kVerifyOtpPath).at(0).body, "referralCode"), "ASHA2024");
  // One hit for NOPE and one for ASHA2024. The empty press, the trip between the panels and the
  // sign-in itself added none.
  EXPECT_EQ(server.on("POST", kReferralPath).hits(), 2);
  EXPECT_EQ(topDialog(), "OTP expired. Please request a new OTP.");
}

TEST_F(LoginScreenTest, RemovedReferralCodeIsNotSent) {
  server.on("POST", kReferralPath).reply(200, okAnswer());
  server.on("POST", kVerifyOtpPath).reply(200, okAnswer(kSignedIn));
  tester->tap("Canvas/LoginPanel/ApplyReferralBtn");
  setInput("Canvas/ReferralPanel/Box/ReferralInput", "ASHA2024");
  tester->tap("Canvas/ReferralPanel/Box/ApplyBtn");
  ASSERT_TRUE(awaitRoute("POST", kReferralPath, 1));
  // Removing the code has to undo both sides: the apply button comes back on the panel, and the
  // later sign-in carries an empty code.
  ASSERT_TRUE(tester->tap("Canvas/LoginPanel/AppliedReferral/RemoveBtn"));
  EXPECT_TRUE(tester->isActive("Canvas/LoginPanel/ApplyReferralBtn"));
  requestPassword();
  typePassword("123456");
  tester->tap("Canvas/VerifyPanel/VerifyBtn");
  ASSERT_TRUE(awaitRoute("POST", kVerifyOtpPath, 1));
  EXPECT_EQ(bodyField(server.requestsTo("POST", kVerifyOtpPath).at(0).body, "referralCode"), "");
}

TEST_F(LoginScreenTest, ResendWaitsThirtySecondsThenAsksAgain) {
  requestPassword();
  EXPECT_EQ(tester->text("Canvas/VerifyPanel/ResendBtn"), "Resend OTP in 30s");
  EXPECT_FALSE(tester->object("Canvas/VerifyPanel/ResendBtn").getComponent<tp::engine::Button>()->interactable);
  // A press during the countdown. Its effect is judged by the hit count below, which must still be
  // 1 from the first request.
  tester->tap("Canvas/VerifyPanel/ResendBtn");
  tester->advance(10.0);
  EXPECT_EQ(tester->text("Canvas/VerifyPanel/ResendBtn"), "Resend OTP in 20s");
  EXPECT_EQ(server.on("POST", kGenerateOtpPath).hits(), 1);
  // With the 10 seconds before, 30.5 in total: half a second past the end, so the check does not
  // sit right on the limit.
  tester->advance(20.5);
  EXPECT_EQ(tester->text("Canvas/VerifyPanel/ResendBtn"), "Resend OTP");
  ASSERT_TRUE(tester->tap("Canvas/VerifyPanel/ResendBtn"));
  ASSERT_TRUE(awaitRoute("POST", kGenerateOtpPath, 2));
  // The second request, at index 1, repeats the full number with its country code although number
  // entry is no longer on the screen.
  EXPECT_EQ(bodyField(server.requestsTo("POST", kGenerateOtpPath).at(1).body, "mobile"), "919876543210");
  EXPECT_EQ(tester->text("Canvas/VerifyPanel/ResendBtn"), "Resend OTP in 30s");
}

// One key, four steps, from the innermost layer outwards: the dialog, the password panel, the
// referral panel, and only when nothing is left to close, the exit question. Each press may undo
// one layer, which is why the password panel is checked again after the dialog has gone.
TEST_F(LoginScreenTest, BackKeyClosesADialogThenLeavesThePasswordPanelThenAsksToExit) {
  requestPassword();
  typePassword("1");
  // A single digit fails the length check, which is a quick way to get a dialog without a request.
  tester->tap("Canvas/VerifyPanel/VerifyBtn");
  ASSERT_EQ(dialogs().size(), 1u);
  tester->pressBack();
  tester->advance(1.0);
  EXPECT_TRUE(dialogs().empty());
  EXPECT_TRUE(onVerifyPanel());
  tester->pressBack();
  EXPECT_TRUE(tester->isActive("Canvas/LoginPanel"));
  tester->tap("Canvas/LoginPanel/ApplyReferralBtn");
  tester->pressBack();
  EXPECT_FALSE(tester->isActive("Canvas/ReferralPanel"));
  tester->pressBack();
  EXPECT_EQ(topDialog(), "Do you want to exit the app?");
}

TEST_F(LoginScreenTest, PasswordAndTokenNeverReachTheLog) {
  std::ostringstream captured;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
  // Added last, so that the pop_back below takes off this sink and no other. It writes into a
  // local stream and has to be removed before that stream goes out of scope.
  spdlog::default_logger()->sinks().push_back(sink);
  server.on("POST", kVerifyOtpPath).reply(200, okAnswer(kSignedIn));
  requestPassword();
  // These digits do not occur in the phone number or the user id, so finding them in the log can
  // only mean the password.
  typePassword("482913");
  tester->tap("Canvas/VerifyPanel/VerifyBtn");
  ASSERT_TRUE(awaitRoute("POST", kVerifyOtpPath, 1));
  tester->advance(1.0);  // the lobby's first request goes out with the token
  spdlog::default_logger()->sinks().pop_back();
  ASSERT_EQ(activeScreen(), "MainScene");
  // Guards the two checks after it: if nothing had been captured, the absence of password and
  // token would prove nothing.
  EXPECT_NE(captured.str().find("VerifyOTP"), std::string::npos) << "the request is logged, masked";
  EXPECT_EQ(captured.str().find("482913"), std::string::npos) << captured.str();
  EXPECT_EQ(captured.str().find("tok-5f2a9c0e77d1b3a4"), std::string::npos) << captured.str();
}

}  // namespace
}  // namespace Velmora::test
