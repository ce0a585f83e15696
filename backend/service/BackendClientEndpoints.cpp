// Backend: the endpoints of /api/Client/ (sign-in, profile, wallet, inbox, support).

#include "backend/core/Crypto.hpp"
#include "backend/service/Backend.hpp"
#include "backend/service/detail/Exchange.hpp"
#include "backend/service/detail/TextChecks.hpp"

#include "api/records/CreateOrder.hpp"
#include "api/records/CreateQuery.hpp"
#include "api/records/CreateWithdrawal.hpp"
#include "api/records/GenerateOTP.hpp"
#include "api/records/GetLatestVersion.hpp"
#include "api/records/GetMessages.hpp"
#include "api/records/GetQueries.hpp"
#include "api/records/GetStats.hpp"
#include "api/records/GetTransactionDetails.hpp"
#include "api/records/GetUserDetails.hpp"
#include "api/records/UpdateOrder.hpp"
#include "api/records/UpdateUserDetails.hpp"
#include "api/records/ValidateReferral.hpp"
#include "api/records/SeatTicket.hpp"
#include "api/records/VerifyOTP.hpp"
#include "common/log/SecretMask.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <spdlog/spdlog.h>

namespace tp::backend {

namespace APIClasses = Velmora::APIClasses;

namespace {

// Answers the player-facing endpoints: sign-in by one-time code or as a guest, profile and payout
// details, paged lists, and wallet requests. A handler reads the body or query through its
// Exchange, checks ownership, shape and limits, then calls the store and wraps the outcome in an
// answer; a failed check returns its refusal at once. The handlers hold no state between calls and
// share only the store, clock, rate limiter and code sender. Since they run on many threads, caps
// on attempts, sessions, open orders and daily queries are passed into store calls instead of
// being counted here. Handlers that use x.session rely on it being set before they run.
constexpr std::int64_t kMinuteMs = 60 * 1000;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
// Guesses allowed per stored code, not per number: once they are used up, the player has to
// request a new code.
constexpr int kMaxOtpAttempts = 5;
constexpr int kMaxSessions = 5;
constexpr int kMaxOpenOrders = 10;
constexpr int kMaxQueriesPerDay = 20;
// Counts only saves that passed the field and photo checks, because updateAccount asks the limiter
// after them.
constexpr int kBankSavesPerDay = 10;
constexpr std::int64_t kDayMs = 24 * kHourMs;
constexpr std::int64_t kOrderLifeMs = 30 * kMinuteMs;
// 5 * 1024 * 1024 bytes. It lies below the 6 MiB body limit of the upload, so a photo slightly too
// large still reaches the handler and gets a readable refusal.
constexpr std::size_t kMaxPhotoBytes = 5'242'880;
// 32 characters, without I, O, 0 and 1, which are easily misread. Upper case only, because codes
// typed by players are upper-cased before they are looked up. Changing the length breaks the even
// distribution that referralCode relies on.
constexpr std::string_view kReferralAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Sign-in endpoints carry no session: their refusals say so.
http::Response signInRefusal(const std::string& message) { return answer::envelope(false, false, message); }

// The wait is raised to at least one second, so a player is never told to retry in 0 seconds.
http::Response tooMany(int seconds) {
  return signInRefusal("Too many requests. Please try again in " + std::to_string(std::max(seconds, 1)) + " seconds.");
}

// A body key that claims a user: present and not the session's user is a mismatch.
bool claimHolds(const boost::json::object& body, std::string_view key, UserId self) {
  // An absent key passes, because the session already identifies the user. A present one must be a
  // JSON string: for user 42, "42" holds while the number 42 does not.
  const auto* value = body.if_contains(key);
  if (!value) return true;
  return value->is_string() && value->get_string() == std::to_string(self);
}

// Accepts a whole decimal integer and nothing else. "12x" stops before the end, an empty text or a
// leading '+' or space fails to parse, and a value beyond 64 bits reports an error. "-5" is
// accepted, so callers that need a non-negative number test the sign themselves.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Eight letters out of 32 give 2^40 possible codes, which makes guessing one impractical under the
// limit in validateReferral.
std::string referralCode() {
  std::string code;
  for (unsigned char b : crypto::randomBytes(8)) code.push_back(kReferralAlphabet[b % kReferralAlphabet.size()]);
  return code;  // 256 is a multiple of 32: every letter equally likely
}

// The amount the client sent under `key`, read from the number's text: digits, at most two
// decimals, above zero.
std::optional<Paise> amountOf(const http::Request& request, std::string_view key) {
  // Reading the digits as sent avoids a detour through a double, which cannot hold most
  // two-decimal amounts exactly: 10.10 becomes 1010 paise with no rounding involved.
  const auto text = http::rawNumberText(request.body, key);
  if (!text) return std::nullopt;
  const auto paise = parsePaise(*text);
  if (!paise || *paise <= 0) return std::nullopt;
  return paise;
}

// A well-formed Idempotency-Key header (1-64 of [A-Za-z0-9_-]), "" when absent, nothing when malformed.
std::optional<RequestKey> requestKeyOf(const http::Request& request) {
  // Three results must be kept apart: no header gives an empty key, a proper header gives key and
  // digest, and a header that is present but empty or malformed gives nothing, which the caller
  // refuses.
  if (!request.hasHeader("Idempotency-Key")) return RequestKey{};
  const std::string_view key = request.header("Idempotency-Key");
  if (key.empty() || key.size() > 64 || !text::onlyAlnumAnd(key, "_-")) return std::nullopt;
  // The digest of the body travels with the key, so the store can tell a repeat of the same
  // request from a key used again for a different one.
  return RequestKey{std::string(key), crypto::sha256Hex(request.body)};
}

// What a wallet request holds once the checks it opens with have passed.
template <class Input>
struct WalletRequest {
  Input input;
  // Its key text is empty when the client sent no Idempotency-Key header.
  RequestKey key;
  // In paise, taken from the number's text in the body; use this and not an amount field of
  // `input`.
  Paise amount = 0;
};

// The checks every wallet request opens with, in this order: a "userId" in the body is the
// session's, the body reads as `Input`, the request key is well formed, the player signed in
// with a mobile number, and "amount" reads and lies within [minimum, maximum] (`kind` names
// the request in those refusals: "deposit", "withdrawal"). Nothing, with the answer to give in
// `failure`, when one fails.
template <class Input>
std::optional<WalletRequest<Input>> openWalletRequest(Backend::Exchange& x, Paise minimum, Paise maximum,
                                                      std::string_view kind, http::Response& failure) {
  const auto* body = x.jsonBody(failure);
  if (!body) return std::nullopt;
  // Tested before the record is read, so a body naming another user is answered as an invalid
  // session even when the rest of it would not read as `Input`.
  if (!claimHolds(*body, "userId", x.session->userId)) {
    failure = answer::invalidSession();
    return std::nullopt;
  }
  auto in = x.bodyRecord<Input>(failure);
  if (!in) return std::nullopt;
  auto key = requestKeyOf(x.request);
  const auto amount = amountOf(x.request, "amount");
  // The order of this chain decides which refusal a request with several problems gets: a guest
  // sending a bad amount is told to sign in, not that the amount is wrong. Both bounds are
  // inclusive, so an amount equal to the minimum or the maximum passes.
  if (!key) failure = answer::refusal(answer::kInvalidRequest);
  else if (x.session->isGuest) failure = answer::refusal("Please sign in with your mobile number to use the wallet.");
  else if (!amount) failure = answer::refusal("Invalid Amount.");
  else if (*amount < minimum)
    failure = answer::refusal("Minimum " + std::string(kind) + " is ₹" + formatPaise(minimum) + ".");
  else if (*amount > maximum)
    failure = answer::refusal("Maximum " + std::string(kind) + " is ₹" + formatPaise(maximum) + ".");
  else return WalletRequest<Input>{std::move(*in), std::move(*key), *amount};
  // Reached only after a branch above has filled `failure`, since the last branch returns the
  // finished request.
  return std::nullopt;
}

}  // namespace

// --- sign-in ---

http::Response Backend::generateOtp(Exchange& x) {
  http::Response failure;
  const auto in = x.bodyRecord<APIClasses::GenerateOTP_Input>(failure);
  if (!in) return failure;
  // The trimmed number is the key of the limits, part of the hashed text and the key of the stored
  // code. verifyOtp trims in the same way; if the two differed, a correct code would not be found
  // or would not match.
  const std::string mobile = text::trim(in->mobile);
  // Digits only, so a number written with a leading '+' is refused.
  if (!text::allDigits(mobile) || mobile.size() < 8 || mobile.size() > 15)
    return signInRefusal("Invalid Mobile Number");
  const std::int64_t now = clock_.nowMs();
  int wait = 0;
  // One code per 30 seconds and five per hour for a number keep a phone from being flooded,
  // wherever the requests come from. The hourly limit per address restrains one sender that tries
  // many numbers.
  if (!limits_.allowAll({{"otp:" + mobile, 1, 30 * 1000},
                         {"otp-hour:" + mobile, 5, kHourMs},
                         {"otp-address:" + x.request.remoteAddress, settings_.otpCodesPerAddressPerHour, kHourMs}},
                        now, wait))
    return tooMany(wait);
  const std::string code = crypto::randomDigits(6);
  // Only a keyed hash is stored. Six digits allow just a million codes, so a plain hash could be
  // reversed by trying them all; the pepper prevents that for anyone holding the database alone.
  // Including the number makes equal codes for two numbers hash differently. The LL suffix keeps
  // the multiplication in 64 bits: a lifetime of 300 seconds adds 300,000 ms.
  store_.storeOtp(mobile, crypto::hmacSha256Hex(otpPepper_, mobile + ":" + code), now,
                  now + settings_.otpTtlSeconds * 1000LL);
  // Sent after storing, so a code that reaches the player can already be verified.
  otpSender_.send(mobile, code, now);
  return answer::envelope(true, false, "OTP sent successfully.");
}

// Signs a player in with a code from generateOtp: find the live code, check its expiry, claim an
// attempt, compare hashes, then let the store consume the code and open the session. Claiming must
// stay ahead of comparing, and the token may be returned only after the store reports the code as
// consumed.
http::Response Backend::verifyOtp(Exchange& x) {
  http::Response failure;
  const auto in = x.bodyRecord<APIClasses::VerifyOTP_Input>(failure);
  if (!in) return failure;
  const std::string mobile = text::trim(in->mobile);
  const std::string otp = text::trim(in->otp);
  // Checked before the store is asked, so an obviously mistyped code does not cost an attempt.
  if (otp.size() != 6 || !text::allDigits(otp)) return signInRefusal("Invalid OTP");
  const auto live = store_.liveOtp(mobile);
  if (!live) return signInRefusal("Please request an OTP first.");
  const std::int64_t now = clock_.nowMs();
  // The expiry instant itself already counts as expired.
  if (now >= live->expiresMs) return signInRefusal("OTP expired. Please request a new OTP.");
  // The attempt is taken before the comparison: guesses sent together share the five.
  const auto attempt =
      live->attempts < kMaxOtpAttempts ? store_.claimOtpAttempt(live->id, kMaxOtpAttempts) : std::optional<int>();
  // Empty in two cases: the loaded row already showed five attempts, or the claim failed because
  // parallel guesses took the remaining ones after the row was read.
  if (!attempt) return signInRefusal("Too many wrong attempts. Please request a new OTP.");
  // Rebuilds the exact "number:code" text that generateOtp hashed; both places must change
  // together. The constant-time comparison keeps the response time from showing how much of the
  // hash matched.
  if (!crypto::constantTimeEqual(crypto::hmacSha256Hex(otpPepper_, mobile + ":" + otp), live->codeHash)) {
    // A claim numbered 3 leaves 5 - 3 = 2 attempts. The fifth leaves 0 and gets the final message
    // at once, without waiting for a sixth try.
    const int left = kMaxOtpAttempts - *attempt;
    if (left <= 0) return signInRefusal("Too many wrong attempts. Please request a new OTP.");
    return signInRefusal("Invalid OTP. " + std::to_string(left) + (left == 1 ? " attempt left." : " attempts left."));
  }
  // The client receives the token itself while the store gets only its SHA-256, so stored session
  // rows cannot be used to sign in. No pepper is needed here, because a long random token cannot
  // be found by trying values as a six-digit code can.
  const std::string token = crypto::randomHex(32);
  OtpSignIn signIn;
  signIn.otpId = live->id;
  signIn.mobile = mobile;
  signIn.referralCode = text::upper(text::trim(in->referralCode));
  // Drawn for every sign-in, because whether the account is new becomes known only from the
  // store's outcome.
  signIn.newReferralCode = referralCode();
  signIn.tokenHash = crypto::sha256Hex(token);
  signIn.referralReward = referralReward_;
  signIn.welcomeBonus = welcomeBonus_;
  signIn.maxSessions = kMaxSessions;
  signIn.nowMs = now;
  const SignInOutcome outcome = store_.completeOtpSignIn(signIn);
  // Two requests with the correct code can both pass the comparison; the store's answer decides
  // which one used it. The other ends here and its token is never handed out.
  if (!outcome.consumed) return signInRefusal("Please request an OTP first.");
  spdlog::info("user {} signed in with {}{}", outcome.userId, tp::log::maskMobile(mobile),
               outcome.created ? " (new)" : "");
  APIClasses::VerifyOTP_Output out;
  out.userId = std::to_string(outcome.userId);
  out.token = token;
  out.seatTicket = seatTicketFor(outcome.userId);
  return answer::record(std::move(out));
}

// A guest supplies nothing that identifies them, so the remote address is the only thing to limit
// by: 10 accounts per hour. The answer uses the same record as verifyOtp, so a client can treat
// both sign-ins alike.
http::Response Backend::generateGuestUser(Exchange& x) {
  int wait = 0;
  if (!limits_.allow("guest:" + x.request.remoteAddress, 10, kHourMs, clock_.nowMs(), wait)) return tooMany(wait);
  const std::string token = crypto::randomHex(32);
  const UserId id = store_.createGuest(crypto::sha256Hex(token), clock_.nowMs());
  APIClasses::VerifyOTP_Output out;
  out.userId = std::to_string(id);
  out.token = token;
  out.seatTicket = seatTicketFor(id);
  return answer::record(std::move(out));
}

// Only tells whether the code exists. Nothing is recorded, so the client must send the code again
// with verifyOtp for it to count. The limit of 30 tries in ten minutes per address slows down
// searching for valid codes.
http::Response Backend::validateReferral(Exchange& x) {
  http::Response failure;
  const auto in = x.bodyRecord<APIClasses::ValidateReferral_Input>(failure);
  if (!in) return failure;
  int wait = 0;
  if (!limits_.allow("referral:" + x.request.remoteAddress, 30, 10 * kMinuteMs, clock_.nowMs(), wait))
    return tooMany(wait);
  const std::string code = text::upper(text::trim(in->referralCode));
  if (code.empty() || !store_.userByReferralCode(code)) return signInRefusal("Invalid Referral Code.");
  return answer::envelope(true, false, "Referral Code Applied");
}

// Hashes the token as sign-in did, since sessions are known to the store by that hash. The seven
// characters skipped are the length of "Bearer ", so the header must have been checked before this
// runs. The store's result is ignored: a session that is already gone still counts as logged out.
http::Response Backend::logout(Exchange& x) {
  (void)store_.revokeSession(crypto::sha256Hex(x.request.header("Authorization").substr(7)));
  return answer::success();
}

// The expiry is in whole seconds while the clock gives milliseconds: at 1,000,999 ms with a
// lifetime of 600 the ticket expires at 1000 + 600 = 1600. Without a key the result is empty, and
// sign-in still succeeds with an empty ticket.
std::string Backend::seatTicketFor(std::int64_t userId) const {
  if (!seatTicketKey_) return {};
  const std::int64_t expiresAt = clock_.nowMs() / 1000 + settings_.seatTicketTtlSeconds;
  return tickets::issueSeatTicket(*seatTicketKey_, std::to_string(userId), expiresAt);
}

http::Response Backend::renewSeatTicket(Exchange& x) {
  // Unlike sign-in, which passes an empty ticket along, a request made just for a ticket is
  // refused when none can be issued.
  if (!seatTicketKey_) return answer::refusal("Seat tickets are not issued here.");
  APIClasses::SeatTicket_Output out;
  out.seatTicket = seatTicketFor(x.session->userId);
  // A duration in seconds, not a point in time, so the client can plan its renewal without its
  // clock agreeing with the server's.
  out.expiresIn = settings_.seatTicketTtlSeconds;
  return answer::record(std::move(out));
}

// --- profile ---

http::Response Backend::getLatestVersion(Exchange&) {
  // The package's digest and size go with it: the client checks both before it hands a
  // download to the installer.
  APIClasses::GetLatestVersion_Output out;
  // The stored row supplies the base values and the settings below override them one by one, so an
  // operator can change a single field and keep the rest. Without a row, fields that no setting
  // covers keep the record's defaults.
  if (const auto row = store_.latestVersion()) {
    out.version = row->version;
    out.url = publicLink(row->url);
    out.serverIp = row->serverIp;
    out.serverPort = row->serverPort;
    out.waitTime = static_cast<float>(row->waitTime);
  }
  if (!settings_.latestVersion.empty()) out.version = settings_.latestVersion;
  if (!settings_.updatePackageUrl.empty()) out.url = publicLink(settings_.updatePackageUrl);
  if (!settings_.masterServerIp.empty()) out.serverIp = settings_.masterServerIp;
  if (settings_.masterServerPort > 0) out.serverPort = settings_.masterServerPort;
  // Zero is a valid wait, so a negative setting stands for "not set" here, while for the port
  // above zero does.
  if (settings_.roomWaitTime >= 0) out.waitTime = static_cast<float>(settings_.roomWaitTime);
  out.sha256 = packageSha256_;
  out.size = packageSize_;
  return answer::record(std::move(out));
}

http::Response Backend::getUserDetails(Exchange& x) {
  const auto user = store_.user(x.session->userId);
  // The account can be gone although the session was accepted, for instance when idle guests are
  // swept; the client is then told to sign in again.
  if (!user) return answer::invalidSession();
  const Balances balances = store_.balances(user->id);
  APIClasses::GetUserDetails_Output out;
  out.userId = std::to_string(user->id);
  out.userName = user->userName;
  out.mobile = user->mobile;
  out.referralCode = user->referralCode;
  out.address = user->address;
  out.state = user->state;
  out.emailId = user->emailId;
  out.avatarId = user->avatarId;
  // Amounts stay whole paise up to this point and become doubles only for the answer, so no money
  // arithmetic is done on rounded values.
  out.balance = paiseToDouble(balances.shown());
  out.cash = paiseToDouble(balances.cash);
  out.win = paiseToDouble(balances.win);
  out.bonus = paiseToDouble(balances.bonus);
  // A player who has saved no payout details gets these fields at their defaults, not an error.
  if (const auto payout = store_.payoutDetails(user->id)) {
    out.accountHolder = payout->accountHolder;
    out.accountNumber = payout->accountNumber;
    out.ifscCode = payout->ifscCode;
    out.bankName = payout->bankName;
    out.branchName = payout->branchName;
    out.upiId = payout->upiId;
  }
  return answer::record(std::move(out));
}

http::Response Backend::updateUserDetails(Exchange& x) {
  http::Response failure;
  const auto* body = x.jsonBody(failure);
  if (!claimHolds(*body, "userId", x.session->userId)) return answer::invalidSession();
  const auto in = x.bodyRecord<APIClasses::UpdateUserDetails_Input>(failure);
  if (!in) return failure;
  // Trimming comes before the checks, so a name made of spaces counts as empty, and the values
  // checked are exactly those stored.
  ProfileEdit edit{text::trim(in->userName), in->avatarId, text::trim(in->address), text::trim(in->state),
                   text::trim(in->emailId)};
  if (edit.userName.empty()) return answer::refusal("Name cannot be empty.");
  // Lengths are counted in code points, not bytes: a ten-character Devanagari name takes 30 bytes
  // in UTF-8 and still passes.
  if (text::codePoints(edit.userName) > 10) return answer::refusal("Name cannot exceed 10 characters.");
  if (text::codePoints(edit.address) < 20) return answer::refusal("Address should have at least 20 characters.");
  if (text::codePoints(edit.address) > 200) return answer::refusal("Address cannot exceed 200 characters.");
  if (edit.emailId.empty()) return answer::refusal("Email Id cannot be empty.");
  if (!text::isEmailAddress(edit.emailId)) return answer::refusal("Invalid Email Id.");
  if (edit.state.empty() || text::codePoints(edit.state) > 64) return answer::refusal("Please select a state.");
  // Avatars are numbered from zero: with an avatarCount of 12, ids 0 to 11 are accepted.
  if (edit.avatarId < 0 || edit.avatarId >= settings_.avatarCount) return answer::refusal("Invalid avatar.");
  if (text::hasControlCharacters(edit.userName)) return answer::refusal("Invalid Name.");
  if (text::hasControlCharacters(edit.address) || text::hasControlCharacters(edit.state) ||
      text::hasControlCharacters(edit.emailId))
    return answer::refusal(answer::kInvalidRequest);
  store_.updateProfile(x.session->userId, edit);
  return answer::success("Profile updated.");
}

// Saves payout details and the passbook photo from a multipart form. All text fields are checked
// first, then the photo, then the daily limit; only after that is anything written, the file
// before the row that names it.
http::Response Backend::updateAccount(Exchange& x) {
  const auto boundary = http::multipartBoundary(x.request.header("Content-Type"));
  if (!boundary) return answer::error(415, "Unsupported content type.");
  const auto parts = http::parseMultipart(x.request.body, *boundary);
  if (!parts) return answer::error(400, answer::kInvalidRequest);
  // When a name occurs more than once, the first part wins. The returned pointer refers into
  // `parts` and is valid only as long as that is.
  const auto field = [&](std::string_view name) -> const http::Part* {
    for (const auto& part : *parts) {
      if (part.name == name) return &part;
    }
    return nullptr;
  };
  // A missing part reads as empty text, so the emptiness checks below cover both cases.
  const auto textOf = [&](std::string_view name) {
    const auto* part = field(name);
    return part ? text::trim(part->body) : std::string();
  };
  // The multipart form of the claimHolds rule: an absent userId passes, one that names another
  // user does not.
  if (const auto* claim = field("userId"); claim && text::trim(claim->body) != std::to_string(x.session->userId))
    return answer::invalidSession();
  if (x.session->isGuest) return answer::refusal("Please sign in with your mobile number to use the wallet.");

  PayoutDetails details;
  details.accountHolder = textOf("accountHolder");
  std::string accountNumber = textOf("accountNumber");
  // Account numbers are often typed in groups: "1234 5678 90" becomes "1234567890" before the
  // digit check.
  std::erase(accountNumber, ' ');
  details.accountNumber = accountNumber;
  details.ifscCode = text::upper(textOf("ifscCode"));
  details.bankName = textOf("bankName");
  details.branchName = textOf("branchName");
  details.upiId = textOf("upiId");
  for (const std::string* value : {&details.accountHolder, &details.accountNumber, &details.ifscCode, &details.bankName,
                                   &details.branchName, &details.upiId}) {
    if (text::hasControlCharacters(*value)) return answer::refusal(answer::kInvalidRequest);
  }
  if (details.accountHolder.empty()) return answer::refusal("Account Holder cannot be empty.");
  if (text::codePoints(details.accountHolder) > 100) return answer::refusal("Account Holder is too long.");
  if (details.accountNumber.empty()) return answer::refusal("Account Number cannot be empty.");
  if (!text::allDigits(details.accountNumber) || details.accountNumber.size() < 6 || details.accountNumber.size() > 20)
    return answer::refusal("Invalid Account Number.");
  if (details.ifscCode.empty()) return answer::refusal("IFSC Code cannot be empty.");
  const std::string& ifsc = details.ifscCode;
  // Four letters, a zero, then six letters or digits, as in "ABCD0123456". The length is tested
  // first because the index and the iterator range after it need at least five characters.
  // Lower-case input passes, since the code was upper-cased above.
  const bool ifscValid = ifsc.size() == 11 && ifsc[4] == '0' &&
                         std::all_of(ifsc.begin(), ifsc.begin() + 4, [](char c) { return c >= 'A' && c <= 'Z'; }) &&
                         text::onlyAlnumAnd(ifsc.substr(5), "");
  if (!ifscValid) return answer::refusal("Invalid IFSC Code.");
  if (details.bankName.empty() || text::codePoints(details.bankName) > 100)
    return answer::refusal("Bank Name cannot be empty.");
  if (details.branchName.empty() || text::codePoints(details.branchName) > 100)
    return answer::refusal("Branch Name cannot be empty.");
  if (details.upiId.empty()) return answer::refusal("UPI ID cannot be empty.");
  {
    // Splits at the first '@': "player.1@bank" gives "player.1" and "bank". A second '@' would
    // land in the bank part, which admits only letters and digits. Without any '@' the bank part
    // stays empty, and its length is tested before front() reads it.
    const auto at = details.upiId.find('@');
    const std::string_view handle = std::string_view(details.upiId).substr(0, at);
    const std::string_view bank =
        at == std::string::npos ? std::string_view{} : std::string_view(details.upiId).substr(at + 1);
    const bool valid = at != std::string::npos && handle.size() >= 2 && handle.size() <= 256 &&
                       text::onlyAlnumAnd(handle, "._-") && bank.size() >= 2 && bank.size() <= 64 &&
                       std::isalpha(static_cast<unsigned char>(bank.front())) && text::onlyAlnumAnd(bank, "");
    if (!valid) return answer::refusal("Invalid UPI ID.");
  }
  const http::Part* photo = field("photo");
  // A form sent with an empty photo field counts as having no photo, so the one saved earlier is
  // kept.
  if (photo && photo->body.empty()) photo = nullptr;
  // The check that follows guarantees that without a new photo `saved` holds a photo name; the
  // else branch further down dereferences it on that basis.
  const auto saved = store_.payoutDetails(x.session->userId);
  if (!photo && (!saved || saved->photoFile.empty()))
    return answer::refusal("Passbook or Cancel Cheque photo is required.");
  const char* extension = nullptr;
  if (photo) {
    if (photo->body.size() > kMaxPhotoBytes) return answer::refusal("File Size cannot be greater than 5 MB");
    // The type comes from the bytes; the part's file name and content type are never used.
    if (photo->body.starts_with(std::string_view("\x89PNG\r\n\x1a\n", 8))) extension = ".png";
    else if (photo->body.starts_with(std::string_view("\xFF\xD8\xFF", 3))) extension = ".jpg";
    // From here on `extension` is set whenever there is a photo, which building the file name
    // below depends on.
    if (!extension) return answer::refusal("Only PNG or JPEG images are accepted.");
  }
  // Each save keeps its row and photo (a withdrawal names the details it was made with).
  int wait = 0;
  // Asked only once the form is valid, so typing mistakes do not use up the ten saves of the day.
  if (!limits_.allow("bank-details:" + std::to_string(x.session->userId), kBankSavesPerDay, kDayMs, clock_.nowMs(),
                     wait))
    return answer::refusal("Too many requests. Please try again in " + std::to_string(std::max(wait, 1)) + " seconds.");
  if (photo) {
    const std::string& bytes = photo->body;
    const std::filesystem::path folder = dataFolder_ / "uploads" / "passbook";
    std::filesystem::create_directories(folder);
    // Set on every save, because create_directories leaves the permissions of an existing folder
    // as they are.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    // A random name avoids overwriting earlier photos, which older rows still refer to, and
    // carries nothing from the client into the path.
    const std::string name = crypto::randomHex(16) + extension;
    // The bytes go to a ".part" file that is renamed at the end. Both names are in one folder, so
    // the rename is atomic and a file under its final name is always complete.
    const std::filesystem::path temporary = folder / (name + ".part");
    // O_EXCL refuses a name that already exists, O_NOFOLLOW refuses a symbolic link in its place,
    // and mode 0600 keeps the image readable by the owner only.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create an upload file");
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // Flushed before the rename, so that after a power loss the final name does not point to
    // missing content.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // A short write counts as a failure too. The partial file is removed, and the exception leaves
    // the saved details unchanged.
    if (!written || !synced) {
      std::filesystem::remove(temporary);
      throw std::runtime_error("cannot write an upload file");
    }
    std::filesystem::rename(temporary, folder / name);
    details.photoFile = name;
  } else {
    details.photoFile = saved->photoFile;
  }
  // Comes after the rename, so the row never names a photo that is not there. Stopping between the
  // two steps leaves just an unreferenced file.
  store_.savePayoutDetails(x.session->userId, details, clock_.nowMs());
  return answer::success("Bank details saved.");
}

http::Response Backend::getStats(Exchange& x) {
  APIClasses::GetStats_Output out;
  for (const StatsRow& row : store_.stats(x.session->userId)) {
    APIClasses::GetStats_Data data;
    data.gameId = row.gameId;
    data.gamesPlayed = row.gamesPlayed;
    data.gamesWon = row.gamesWon;
    data.totalEarnings = paiseToDouble(row.totalEarnings);
    data.highestEarnings = paiseToDouble(row.highestEarnings);
    // Percent with two decimals: 1 win in 3 games gives 3333.33, rounded to 3333, then 33.33.
    // Starting with 10000.0 keeps the division in floating point, and the test for zero games
    // avoids dividing by zero.
    data.winPercent = row.gamesPlayed == 0 ? 0.0 : std::round(10000.0 * row.gamesWon / row.gamesPlayed) / 100.0;
    out.data.push_back(data);
  }
  return answer::record(std::move(out));
}

http::Response Backend::getGameDetails(Exchange&) {
  // `auto` makes a local copy, so completing the links below does not alter anything the store may
  // keep.
  auto out = store_.catalogue();
  for (auto& bundle : out.bundles) {
    bundle.androidUrl = publicLink(bundle.androidUrl);
    bundle.iosUrl = publicLink(bundle.iosUrl);
  }
  return answer::record(std::move(out));
}

http::Response Backend::getOfferDetails(Exchange&) { return answer::record(store_.offers()); }

// --- lists ---

namespace {

// The cursor and size of a list page from the query; nothing when either is not a valid integer.
std::optional<PageRequest> pageOf(Backend::Exchange& x, std::string_view capKey) {
  // Parameters that are absent leave the defaults of PageRequest in place; a negative or
  // non-numeric one rejects the whole request.
  PageRequest page;
  if (const std::string* cap = x.queryValue(capKey)) {
    const auto value = parseInteger(*cap);
    if (!value || *value < 0) return std::nullopt;
    page.cap = *value;
  }
  if (const std::string* limit = x.queryValue("limitCount")) {
    const auto value = parseInteger(*limit);
    if (!value || *value < 0) return std::nullopt;
    // Zero asks for the default of 21 rows, and larger values are cut to 100. The cut happens in
    // 64 bits before the narrowing, so 5,000,000,000 becomes 100 and does not wrap.
    page.limit = *value == 0 ? 21 : static_cast<int>(std::min<std::int64_t>(*value, 100));
  }
  return page;
}

}  // namespace

http::Response Backend::getTransactionDetails(Exchange& x) {
  const auto page = pageOf(x, "txnIdCap");
  if (!page) return answer::refusal(answer::kInvalidRequest);
  int gameId = 0;
  if (const std::string* text = x.queryValue("gameId")) {
    const auto value = parseInteger(*text);
    // The upper bound makes the cast to int below lossless.
    if (!value || *value < 0 || *value > INT32_MAX) return answer::refusal(answer::kInvalidRequest);
    gameId = static_cast<int>(*value);
  }
  TxnFilter filter = TxnFilter::All;
  if (const std::string* type = x.queryValue("txnType")) {
    const std::string upper = text::upper(*type);
    // The type is matched without regard to case. An unknown one is refused, since showing all
    // transactions instead would hide the client's mistake.
    if (upper == "CREDIT") filter = TxnFilter::Credit;
    else if (upper == "DEBIT") filter = TxnFilter::Debit;
    else if (upper != "ALL") return answer::refusal(answer::kInvalidRequest);
  }
  APIClasses::GetTransactionDetails_Output out;
  for (const auto& row : store_.transactions(x.session->userId, gameId, filter, *page)) {
    out.data.push_back({static_cast<int>(row.id), displayDate(row.createdMs), row.txnType, row.description,
                        paiseToDouble(row.amount), row.variationId});
  }
  return answer::record(std::move(out));
}

http::Response Backend::getMessages(Exchange& x) {
  const auto page = pageOf(x, "msgIdCap");
  if (!page) return answer::refusal(answer::kInvalidRequest);
  APIClasses::GetMessages_Output out;
  // Counted without regard to the page, so the number can exceed the rows returned.
  out.unreadMessages = store_.unreadMessages(x.session->userId);
  for (const auto& row : store_.messages(x.session->userId, *page))
    out.data.push_back({static_cast<int>(row.id), row.title, row.description, row.isNew});
  return answer::record(std::move(out));
}

http::Response Backend::readMessage(Exchange& x) {
  const std::string* text = x.queryValue("messageId");
  // A missing messageId and one that is not a number both end as no id and get the same refusal.
  const auto id = text ? parseInteger(*text) : std::optional<std::int64_t>();
  if (!id) return answer::refusal(answer::kInvalidRequest);
  // The session's user goes along with the id, so the store can confine the change to that
  // player's own messages; the answer does not say why none was found.
  if (!store_.markMessageRead(x.session->userId, *id)) return answer::refusal("Message not found.");
  return answer::success();
}

http::Response Backend::deleteMessage(Exchange& x) {
  const std::string* text = x.queryValue("messageId");
  const auto id = text ? parseInteger(*text) : std::optional<std::int64_t>();
  if (!id) return answer::refusal(answer::kInvalidRequest);
  if (!store_.deleteMessage(x.session->userId, *id)) return answer::refusal("Message not found.");
  return answer::success();
}

http::Response Backend::getQueries(Exchange& x) {
  const auto page = pageOf(x, "queryIdCap");
  if (!page) return answer::refusal(answer::kInvalidRequest);
  APIClasses::GetQueries_Output out;
  for (const auto& row : store_.queries(x.session->userId, *page)) {
    out.data.push_back({static_cast<int>(row.id), displayDate(row.createdMs), displayDate(row.updatedMs),
                        std::to_string(row.userId), row.title, row.description, row.status});
  }
  return answer::record(std::move(out));
}

http::Response Backend::createQuery(Exchange& x) {
  http::Response failure;
  const auto in = x.bodyRecord<APIClasses::CreateQuery_Input>(failure);
  if (!in) return failure;
  // Stricter than claimHolds: the id must be there and match, so an empty one is refused as well.
  if (in->gameUserId != std::to_string(x.session->userId)) return answer::invalidSession();
  const std::string title = text::trim(in->title);
  const std::string description = text::trim(in->description);
  if (title.empty() || description.empty()) return answer::refusal("Title & Description cannot be empty.");
  if (text::codePoints(title) > 100 || text::codePoints(description) > 2000)
    return answer::refusal("Title or Description is too long.");
  // Only the title is tested; the description may contain line breaks.
  if (text::hasControlCharacters(title)) return answer::refusal(answer::kInvalidRequest);
  // The store receives the daily cap together with the new query, so counting and inserting are
  // left to one call; a false result is reported as the cap being reached.
  if (!store_.createQuery(x.session->userId, title, description, clock_.nowMs(), kMaxQueriesPerDay))
    return answer::refusal("Too many queries today. Please try again tomorrow.");
  return answer::success("Query submitted.");
}

// --- money ---

http::Response Backend::createWithdrawal(Exchange& x) {
  http::Response failure;
  const auto request =
      openWalletRequest<APIClasses::CreateWithdrawal_Input>(x, minWithdrawal_, maxWithdrawal_, "withdrawal", failure);
  if (!request) return failure;
  const auto payout = store_.payoutDetails(x.session->userId);
  // Only the fields needed to pay out are required here; the bank name, branch name and photo are
  // not tested again.
  if (!payout || payout->accountHolder.empty() || payout->accountNumber.empty() || payout->ifscCode.empty() ||
      payout->upiId.empty())
    return answer::refusal("Please save your bank details first.");
  const std::string upi = text::trim(request->input.upiId);
  // The UPI ID is optional in the request. If given, it has to equal the saved one exactly,
  // including case, so a player with outdated details on screen does not withdraw to an unexpected
  // account.
  if (!upi.empty() && upi != payout->upiId) return answer::refusal("UPI ID does not match your saved bank details.");
  // No balance is read beforehand: a figure fetched here could be outdated by the time of the
  // write when two withdrawals run together. The store decides and returns the withdrawable amount
  // quoted in the refusal.
  const auto outcome = store_.createWithdrawal({x.session->userId, request->amount, request->key, clock_.nowMs()});
  switch (outcome.outcome) {
    case KeyedOutcome::KeyReused:
      return answer::refusal("Duplicate request.");
    case KeyedOutcome::Refused:
      return answer::refusal("Insufficient withdrawable balance. You can withdraw up to ₹" + formatPaise(outcome.win) +
                             ".");
    // A replay is answered exactly like the first success, so a client that lost the answer can
    // repeat the request with the same key.
    case KeyedOutcome::Done:
    case KeyedOutcome::Replayed:
      break;
  }
  return answer::success("Request saved successfully.");
}

http::Response Backend::createOrder(Exchange& x) {
  http::Response failure;
  const auto request =
      openWalletRequest<APIClasses::CreateOrder_Input>(x, minDeposit_, maxDeposit_, "deposit", failure);
  if (!request) return failure;
  const std::int64_t now = clock_.nowMs();
  // Creation and expiry derive from the same reading of the clock, so an order lives exactly 30
  // minutes.
  const auto outcome =
      store_.createOrder(x.session->userId, request->amount, request->key, now, now + kOrderLifeMs, kMaxOpenOrders);
  // Only these two outcomes are refused. A replayed request goes on and returns the order id from
  // the outcome, as a new one does.
  if (outcome.outcome == KeyedOutcome::KeyReused) return answer::refusal("Duplicate request.");
  if (outcome.outcome == KeyedOutcome::Refused) return answer::refusal("Too many open orders. Please try again later.");
  APIClasses::CreateOrder_Output out;
  out.orderId = static_cast<int>(outcome.orderId);
  return answer::record(std::move(out));
}

http::Response Backend::updateOrder(Exchange& x) {
  http::Response failure;
  const auto in = x.bodyRecord<APIClasses::UpdateOrder_Input>(failure);
  if (!in) return failure;
  // Both references come from the device and are kept as text, so their length and characters are
  // restricted before they reach the store.
  for (const std::string* reference : {&in->txnId, &in->paymentId}) {
    if (reference->size() > 64 || !text::onlyAlnumAnd(*reference, "._-"))
      return answer::refusal(answer::kInvalidRequest);
  }
  const auto order = store_.order(in->orderId, clock_.nowMs());
  // Another player's order gets the same answer as one that does not exist, so order ids cannot be
  // probed.
  if (!order || order->userId != x.session->userId) return answer::refusal("Order not found.");
  // The device's report is kept for the operator; only the payment page's confirmation credits.
  store_.setOrderReferences(order->id, in->txnId, in->paymentId);
  // Judged by the status read before the references were stored, so nothing the device reports can
  // turn an order into a paid one. An order still in Created may be asked about again later.
  switch (order->status) {
    case OrderStatus::Paid:
      return answer::success("Transaction Successfull.");
    case OrderStatus::Created:
      return answer::refusal("Payment not received yet.");
    default:
      return answer::refusal("This order was not paid.");
  }
}

}  // namespace tp::backend
