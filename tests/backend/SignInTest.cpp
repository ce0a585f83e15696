// One-time-password and guest sign-in, sessions and the claims a request makes about its user.

#include "tests/backend/BackendFixture.hpp"

#include "backend/core/Crypto.hpp"

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>

namespace tp::backend::test {
namespace {

// Signs users in through client requests and checks the answers, limits and stored state that
// follow. The usual path is generate(), then the code taken from the fixture's sender, then
// verify(), whose answer carries the token used for later requests. Expiry, rate limits and idle
// sessions are reached by advancing the fixture's clock, so the order of requests and advances
// decides each result. One test swaps in HoldingClock to stop a request midway, and the last ones
// also look into the store directly.
constexpr const char* kMobile = "919876543210";

class SignInTest : public BackendFixture {
 protected:
  // The last argument is the session token, empty here because nobody is signed in yet.
  Answer generate(const std::string& mobile) {
    return client("POST", "Login/GenerateOtp", R"({"mobile":")" + mobile + R"("})", "");
  }
  Answer verify(const std::string& mobile, const std::string& otp) {
    return client("POST", "Login/VerifyOtp",
                  R"({"mobile":")" + mobile + R"(","otp":")" + otp + R"(","referralCode":""})", "");
  }
  // A six-digit code that is not the one sent.
  std::string wrongCode(const std::string& mobile) {
    // A code must have been sent to this number first. If that code happens to be 000000 the
    // result is 111111, so the guess is wrong whatever was drawn.
    const std::string right = sender.codeFor(mobile);
    return right == "000000" ? "111111" : "000000";
  }
};

TEST_F(SignInTest, CodeSignsInOnceAndTheTokenOpensTheAccount) {
  const Answer sent = generate(kMobile);
  EXPECT_TRUE(sent.ok());
  EXPECT_EQ(sent.message(), "OTP sent successfully.");
  EXPECT_EQ(sent.text.find(sender.codeFor(kMobile)), std::string::npos) << "the code never appears in an answer";
  const std::string code = sender.codeFor(kMobile);
  ASSERT_EQ(code.size(), 6u);

  const Answer in = verify(kMobile, code);
  ASSERT_TRUE(in.ok()) << in.text;
  EXPECT_TRUE(in.validSession());
  EXPECT_EQ(in.json.at("userId").as_string(), "100001");
  const std::string token(in.json.at("token").as_string());
  EXPECT_EQ(token.size(), 64u);

  const auto user = wallet(token);
  EXPECT_EQ(user.at("userName").as_string(), "Player100001");
  EXPECT_EQ(user.at("mobile").as_string(), kMobile);
  EXPECT_EQ(user.at("referralCode").as_string().size(), 8u);

  // A used code is gone altogether, so the answer is the one for a number that never asked, not
  // "Invalid OTP".
  EXPECT_EQ(verify(kMobile, code).message(), "Please request an OTP first.") << "a code is single-use";
  // The same number signs in to the same user.
  EXPECT_EQ(signIn(kMobile).second, "100001");
}

TEST_F(SignInTest, WrongCodesCountDownAndTheFifthKillsTheCode) {
  ASSERT_TRUE(generate(kMobile).ok());
  const std::string right = sender.codeFor(kMobile);
  const std::string wrong = wrongCode(kMobile);
  EXPECT_EQ(verify(kMobile, wrong).message(), "Invalid OTP. 4 attempts left.");
  EXPECT_EQ(verify(kMobile, wrong).message(), "Invalid OTP. 3 attempts left.");
  EXPECT_EQ(verify(kMobile, wrong).message(), "Invalid OTP. 2 attempts left.");
  EXPECT_EQ(verify(kMobile, wrong).message(), "Invalid OTP. 1 attempt left.");
  EXPECT_EQ(verify(kMobile, wrong).message(), "Too many wrong attempts. Please request a new OTP.");
  // The spent code is still remembered. Had it been dropped, the answer would be "Please request
  // an OTP first."
  EXPECT_EQ(verify(kMobile, right).message(), "Too many wrong attempts. Please request a new OTP.")
      << "the right code no longer works";
  EXPECT_FALSE(verify(kMobile, right).validSession());
}

// Reads the fixture's clock, but parks the first reader after arm() until release(): a request
// held there has read its code and not yet checked it.
class HoldingClock final : public WallClock {
 public:
  // Keeps a reference, so the inner clock must outlive this one.
  explicit HoldingClock(const WallClock& inner) : inner_(inner) {}
  [[nodiscard]] std::int64_t nowMs() const override {
    std::unique_lock guard(lock_);
    if (armed_) {
      // Disarmed before waiting, so later readers pass straight through while the first stays
      // parked. Otherwise the test's own wrong guesses would have to park too.
      armed_ = false;
      held_ = true;
      changed_.notify_all();
      // Waiting gives up lock_, which lets other threads read the clock and call release().
      changed_.wait(guard, [this] { return !held_; });
    }
    // Read after the hold ends, so a parked request gets the time at its release, not at its
    // arrival.
    return inner_.nowMs();
  }
  void arm() {
    std::lock_guard guard(lock_);
    armed_ = true;
  }
  void waitUntilHeld() {
    std::unique_lock guard(lock_);
    // The predicate also covers a reader that parked before this call. If no reader comes after
    // arm(), this blocks for good.
    changed_.wait(guard, [this] { return held_; });
  }
  void release() {
    std::lock_guard guard(lock_);
    held_ = false;
    // Both kinds of waiter share one condition variable, so everyone is woken and rechecks their
    // own predicate.
    changed_.notify_all();
  }

 private:
  const WallClock& inner_;
  mutable std::mutex lock_;  // guards armed_ and held_
  mutable std::condition_variable changed_;
  // The flags, like the lock, are mutable because nowMs() is const and still has to change them.
  mutable bool armed_ = false;
  mutable bool held_ = false;
};

// Attempts are counted before the comparison: a guess that read the code before five wrong
// ones were counted still cannot be the sixth comparison.
TEST_F(SignInTest, GuessesInFlightTogetherShareTheFiveAttempts) {
  HoldingClock holding(clock);
  // Same store, settings and sender as the fixture's back end, with a different clock. The new
  // back end is a fixture member and would outlive the local clock, hence the reset at the end.
  backend = std::make_unique<Backend>(settings, "http://backend.test", folder.path(), "otp-pepper-for-tests-0123456789",
                                      *store, holding, sender);
  ASSERT_TRUE(generate(kMobile).ok());
  const std::string right = sender.codeFor(kMobile);
  const std::string wrong = wrongCode(kMobile);
  // Armed after the code was generated, so that the late verify is the first to read the clock and
  // be parked.
  holding.arm();
  // The async policy matters: a deferred task would not start until get(), and waitUntilHeld()
  // would never return.
  auto late = std::async(std::launch::async, [&] { return verify(kMobile, right); });
  holding.waitUntilHeld();
  // These run to their end while the late request is parked, using up all five attempts.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(verify(kMobile, wrong).ok()) << i;
  holding.release();
  const Answer answer = late.get();
  EXPECT_FALSE(answer.ok()) << "a sixth guess signed in: " << answer.text;
  // The late guess carries the right code, so the spent attempts are what refuse it.
  EXPECT_EQ(answer.message(), "Too many wrong attempts. Please request a new OTP.");
  backend.reset();  // it reads `holding`
}

TEST_F(SignInTest, CodeExpiresAfterItsLifetimeAndANewCodeReplacesTheOld) {
  ASSERT_TRUE(generate(kMobile).ok());
  const std::string first = sender.codeFor(kMobile);
  // Exactly five minutes: a code is already expired at the end of its lifetime, not just after it.
  clock.advanceMs(300'000);
  EXPECT_EQ(verify(kMobile, first).message(), "OTP expired. Please request a new OTP.");

  ASSERT_TRUE(generate(kMobile).ok());
  const std::string second = sender.codeFor(kMobile);
  // Gets past the 30-second wait between codes for one number.
  clock.advanceMs(31'000);
  ASSERT_TRUE(generate(kMobile).ok());
  // Two random codes can be equal by chance, and then the older text would rightly sign in, so the
  // check is skipped.
  if (second != sender.codeFor(kMobile)) {
    EXPECT_FALSE(verify(kMobile, second).ok()) << "an older code is retired by a new one";
  }
  EXPECT_TRUE(verify(kMobile, sender.codeFor(kMobile)).ok());
}

TEST_F(SignInTest, BadNumbersAndCodesAreRefused) {
  // Seven digits are too few and sixteen too many. A letter or a leading plus is refused as well.
  for (const char* mobile : {"", "1234567", "1234567890123456", "91987654321a", "+919876543210"})
    EXPECT_EQ(generate(mobile).message(), "Invalid Mobile Number") << mobile;
  EXPECT_TRUE(generate(" 919876543210 ").ok()) << "blanks around the number are trimmed";
  // A code was sent to this number just above, yet malformed guesses get no count of attempts
  // left, unlike six-digit wrong ones.
  for (const char* otp : {"", "12345", "1234567", "12a456"}) EXPECT_EQ(verify(kMobile, otp).message(), "Invalid OTP");
  EXPECT_EQ(verify("911111111111", "123456").message(), "Please request an OTP first.");
}

TEST_F(SignInTest, CodesAreRateLimitedPerNumberAndPerAddress) {
  ASSERT_TRUE(generate(kMobile).ok());
  EXPECT_EQ(generate(kMobile).message(), "Too many requests. Please try again in 30 seconds.");
  clock.advanceMs(10'000);
  // The refused request did not restart the wait: 30 seconds from the first code, less the 10 that
  // passed, leaves 20.
  EXPECT_EQ(generate(kMobile).message(), "Too many requests. Please try again in 20 seconds.");
  for (int i = 0; i < 4; ++i) {
    clock.advanceMs(30'000);
    EXPECT_TRUE(generate(kMobile).ok()) << i;
  }
  // Codes went out at 0, 40, 70, 100 and 130 seconds. At 160 the short wait is over, so the hourly
  // limit is what refuses.
  clock.advanceMs(30'000);
  EXPECT_FALSE(generate(kMobile).ok()) << "five codes per number per hour";

  // Twenty per client address per hour, whatever the number.
  int sent = 5;
  // Five codes are already counted for this address, so fifteen more reach twenty. Each goes to a
  // new number, 910000000010 to 910000000024, to stay clear of the per-number limits.
  for (int i = 0; sent < 20; ++i, ++sent) ASSERT_TRUE(generate("9100000000" + std::to_string(10 + i)).ok());
  EXPECT_FALSE(generate("919999999999").ok());
  remoteAddress = "127.0.0.2";
  // The number refused a moment ago now passes, which shows that the address was the limit.
  EXPECT_TRUE(generate("919999999999").ok());
}

TEST_F(SignInTest, GuestsGetTheirOwnUserAndNoWallet) {
  const Answer guest = client("POST", "Login/GenerateGuestUser", "{}", "");
  ASSERT_TRUE(guest.ok());
  const std::string token(guest.json.at("token").as_string());
  const auto user = wallet(token);
  EXPECT_EQ(user.at("userName").as_string(), "Guest" + std::string(guest.json.at("userId").as_string()));
  EXPECT_EQ(user.at("mobile").as_string(), "");
  EXPECT_EQ(user.at("referralCode").as_string(), "");
  const std::string id(guest.json.at("userId").as_string());
  EXPECT_EQ(client("POST", "Orders/CreateOrder", R"({"userId":")" + id + R"(","amount":100.0})", token).message(),
            "Please sign in with your mobile number to use the wallet.");
  // Counts from 1 because the guest above was the first. Nine more make ten, and the eleventh is
  // refused.
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(client("POST", "Login/GenerateGuestUser", "{}", "").ok());
  EXPECT_FALSE(client("POST", "Login/GenerateGuestUser", "{}", "").ok()) << "ten guests per address per hour";
}

TEST_F(SignInTest, ReferralCreditsBothSidesOnceAndOnlyForNewUsers) {
  const auto [ownerToken, ownerId] = signIn(kMobile);
  const std::string code(wallet(ownerToken).at("referralCode").as_string());
  // The blanks inside the quotes are deliberate: the code is accepted with spaces around it.
  EXPECT_EQ(client("POST", "Login/ValidateReferral", R"({"referralCode":" )" + code + R"( "})", "").message(),
            "Referral Code Applied");
  for (const char* bad : {"", "NOSUCH22"})
    EXPECT_EQ(
        client("POST", "Login/ValidateReferral", R"({"referralCode":")" + std::string(bad) + R"("})", "").message(),
        "Invalid Referral Code.");

  std::string lower = code;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Signing in with the lower-case code still earns the bonus, so the match ignores case.
  const auto [friendToken, friendId] = signIn("919812345678", lower);
  EXPECT_DOUBLE_EQ(wallet(friendToken).at("bonus").to_number<double>(), 25.0);
  EXPECT_DOUBLE_EQ(wallet(ownerToken).at("bonus").to_number<double>(), 50.0);
  // Signing in again with the code changes nothing; an invalid code does not stop sign-in.
  (void)signIn("919812345678", code);
  (void)signIn("919800000001", "NOSUCH22");
  EXPECT_DOUBLE_EQ(wallet(ownerToken).at("bonus").to_number<double>(), 50.0);
  EXPECT_EQ(client("GET", "Messages/GetMessages", "", friendToken).json.at("unreadMessages").as_int64(), 4);
}

TEST_F(SignInTest, EndedOrMismatchedSessionsGetTheInvalidSessionAnswer) {
  const auto [token, id] = signIn(kMobile);
  const auto invalid = [](const Answer& a) {
    // An invalid session is reported in the body while the HTTP status stays 200, so all four
    // parts are checked.
    return a.status == 200 && !a.ok() && !a.validSession() && a.message() == "Invalid session. Please login again.";
  };
  EXPECT_TRUE(invalid(client("GET", "GameUsers/GetUserDetails", "", "")));
  EXPECT_TRUE(invalid(client("GET", "GameUsers/GetUserDetails", "", std::string(64, 'a'))));
  // The token itself is good here. Naming another user is what makes the session invalid, whether
  // in the query, in the extra pair or in the body.
  EXPECT_TRUE(invalid(client("GET", "GameUsers/GetUserDetails?userId=100002", "", token)));
  EXPECT_TRUE(invalid(client("GET", "GameUsers/GetUserDetails?userId=", "", token)));
  EXPECT_TRUE(invalid(client("GET", "GameUsers/GetUserDetails", "", token, {{"userId", "100002"}})));
  // An empty userId in the extra pair is accepted, whereas an empty one in the query above is
  // refused.
  EXPECT_TRUE(client("GET", "GameUsers/GetUserDetails?userId=" + id, "", token, {{"userId", ""}}).ok());
  EXPECT_TRUE(invalid(client("PUT", "GameUsers/UpdateUserDetails", R"({"userId":"100002"})", token)));

  // Thirty days without use end a session; use keeps it alive.
  clock.advanceMs(29LL * 24 * 3600 * 1000);
  EXPECT_TRUE(client("GET", "GameUsers/GetUserDetails", "", token).ok());
  clock.advanceMs(29LL * 24 * 3600 * 1000);
  // Now 58 days after sign-in, so the thirty days must run from the last use.
  EXPECT_TRUE(client("GET", "GameUsers/GetUserDetails", "", token).ok());
  clock.advanceMs(31LL * 24 * 3600 * 1000);
  EXPECT_TRUE(invalid(client("GET", "GameUsers/GetUserDetails", "", token)));

  const auto [fresh, sameId] = signIn(kMobile);
  EXPECT_TRUE(client("POST", "Login/Logout", "{}", fresh).ok());
  EXPECT_TRUE(invalid(client("POST", "Login/Logout", "{}", fresh))) << "a revoked token is dead";
  // The version check runs before sign-in: always a valid session.
  EXPECT_TRUE(client("GET", "Utilities/GetLatestVersion", "", "").validSession());
}

TEST_F(SignInTest, ASixthSessionRetiresTheOldest) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 6; ++i) {
    // Five steps of 13 minutes are 65, so the sixth code comes when the first is more than an hour
    // old.
    clock.advanceMs(13 * 60 * 1000);  // five codes per number per hour
    tokens.push_back(signIn(kMobile).first);
  }
  EXPECT_FALSE(client("GET", "GameUsers/GetUserDetails", "", tokens[0]).validSession());
  // The other five sessions still work, so five is the number a user can hold at once.
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(client("GET", "GameUsers/GetUserDetails", "", tokens[i]).ok()) << i;
}

TEST_F(SignInTest, IdleGuestsWithoutHistoryAreSweptAway) {
  const auto guest = [&] {
    const Answer in = client("POST", "Login/GenerateGuestUser", "{}", "");
    return std::pair{std::string(in.json.at("token").as_string()), std::string(in.json.at("userId").as_string())};
  };
  const auto [idleToken, idleId] = guest();
  const auto [playerToken, playerId] = guest();
  const auto [activeToken, activeId] = guest();
  // A free entry of 0.00 gives this guest a ledger row without needing any money.
  ASSERT_EQ(
      server("POST", "games/free1/entries", R"({"userId":")" + playerId + R"(","amount":"0.00","currency":"INR"})")
          .status,
      200);
  clock.advanceMs(20LL * 24 * 3600 * 1000);
  EXPECT_TRUE(client("GET", "GameUsers/GetUserDetails", "", activeToken).ok());
  clock.advanceMs(11LL * 24 * 3600 * 1000);
  // 31 days have passed since the idle guest and the player were last seen, but 11 for the active
  // one. The player's ledger row protects it, which leaves one guest to remove.
  EXPECT_EQ(store->sweep(clock.nowMs(), 30LL * 24 * 3600 * 1000), 1);
  EXPECT_FALSE(store->user(std::stoll(idleId)));
  EXPECT_TRUE(store->user(std::stoll(playerId))) << "a guest with a ledger row stays";
  EXPECT_TRUE(client("GET", "GameUsers/GetUserDetails", "", activeToken).ok());
}

TEST_F(SignInTest, StoredCodesAndTokensAreHashesOnly) {
  const auto [token, id] = signIn(kMobile);
  EXPECT_FALSE(store->findSession(token, clock.nowMs())) << "the raw token is no key";
  // Sessions are looked up by the SHA-256 of the token in hex, so callers must hash it first.
  EXPECT_TRUE(store->findSession(crypto::sha256Hex(token), clock.nowMs()));
  std::ifstream file(folder.path() / "backend.sqlite", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find(token), std::string::npos);
}

}  // namespace
}  // namespace tp::backend::test
