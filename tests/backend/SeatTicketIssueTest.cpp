// The seat tickets the back end hands out: in both sign-in answers and from Login/SeatTicket,
// each checking for its own user id at the back end's clock, for seatTicketTtlSeconds.

#include "tests/backend/BackendFixture.hpp"

#include "common/tickets/SeatTicket.hpp"

#include <fstream>

namespace tp::backend::test {
namespace {

// Has the back end issue seat tickets and verifies them with a separately built copy of the
// signing key. SetUp writes the key as hex to a file and fills the settings before start(), then
// check() verifies each returned ticket with the same 32 bytes held raw. The tests cover sign-in,
// renewal and a back end without a key, moving time through the fixture's clock.
const std::string kKeyHex(64, 'c');
constexpr std::int64_t kSkew = 60, kMaxLifetime = 86400;

class SeatTicketIssueTest : public BackendFixture {
 protected:
  void SetUp() override {
    const auto path = folder.path() / "seat.key";
    // The temporary stream closes at the end of this statement, so the key is on disk before
    // start().
    std::ofstream(path) << kKeyHex;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    settings.seatTicketKeyFile = path.string();
    settings.seatTicketTtlSeconds = 3600;
    start();
  }

  static tickets::TicketCheck check(const std::string& userId, const boost::json::value& ticket, std::int64_t nowMs) {
    // Each "cc" pair in kKeyHex is one byte 0xcc, so 64 hex digits match these 32 bytes. Change
    // both together.
    static const auto key = *tickets::SeatTicketKey::fromBytes(std::string(32, '\xcc'));
    return tickets::verifySeatTicket(key, userId, std::string(ticket.as_string()), nowMs / 1000, kSkew, kMaxLifetime);
  }
};

TEST_F(SeatTicketIssueTest, SignInAnswersCarryATicketForTheirOwnIdThatEndsWithItsLifetime) {
  clock.advanceMs(31'000);
  ASSERT_TRUE(client("POST", "Login/GenerateOtp", R"({"mobile":"9876543210"})", "").ok());
  const Answer otp = client("POST", "Login/VerifyOtp",
                            R"({"mobile":"9876543210","otp":")" + sender.codeFor("9876543210") + R"("})", "");
  const Answer guest = client("POST", "Login/GenerateGuestUser", "{}", "");
  for (const Answer* answer : {&otp, &guest}) {
    ASSERT_TRUE(answer->ok()) << answer->text;
    const std::string userId(answer->json.at("userId").as_string());
    const auto& ticket = answer->json.at("seatTicket");
    EXPECT_EQ(check(userId, ticket, clock.nowMs()), tickets::TicketCheck::valid) << answer->text;
    EXPECT_EQ(check(userId + "0", ticket, clock.nowMs()), tickets::TicketCheck::wrongSignature);
    // 3600 + 60 + 1 = 3661 seconds after issue, one second past the lifetime plus the allowed
    // skew.
    EXPECT_EQ(check(userId, ticket, clock.nowMs() + (3600 + kSkew + 1) * 1000), tickets::TicketCheck::expired);
  }
}

TEST_F(SeatTicketIssueTest, RenewingNeedsALiveSessionAndGivesAFreshTicket) {
  const auto [token, userId] = signIn("9876543210");
  clock.advanceMs(3000 * 1000);
  const Answer renewed = client("POST", "Login/SeatTicket", "{}", token);
  ASSERT_TRUE(renewed.ok()) << renewed.text;
  EXPECT_EQ(renewed.number("expiresIn"), 3600);
  // This is 6500 seconds after sign-in. A ticket from that moment would have ended by 3660, so a
  // fresh one is needed to pass.
  EXPECT_EQ(check(userId, renewed.json.at("seatTicket"), clock.nowMs() + 3500 * 1000), tickets::TicketCheck::valid);

  EXPECT_FALSE(client("POST", "Login/SeatTicket", "{}", "").validSession());
  ASSERT_TRUE(client("POST", "Login/Logout", "{}", token).ok());
  const Answer afterLogout = client("POST", "Login/SeatTicket", "{}", token);
  EXPECT_FALSE(afterLogout.ok());
  EXPECT_FALSE(afterLogout.validSession());
}

TEST_F(SeatTicketIssueTest, WithoutAKeyNoTicketIsIssued) {
  // SetUp has already started a back end with a key, so start() must run again after the setting
  // is cleared.
  settings.seatTicketKeyFile.clear();
  start();
  const Answer guest = client("POST", "Login/GenerateGuestUser", "{}", "");
  ASSERT_TRUE(guest.ok());
  EXPECT_EQ(guest.json.at("seatTicket").as_string(), "");
  // The guest's token is live, so this refusal comes from the absent key and not from the session.
  const Answer renew = client("POST", "Login/SeatTicket", "{}", std::string(guest.json.at("token").as_string()));
  EXPECT_FALSE(renew.ok());
  EXPECT_EQ(renew.message(), "Seat tickets are not issued here.");
}

}  // namespace
}  // namespace tp::backend::test
