/*
 * Checks that seat tickets are bound to one user id, one key and a time window, and that key files
 * are read strictly. A ticket is four parts joined by dots: the version 1, the expiry, a nonce and
 * a signature in hex; several cases build one by hand from these. The current time is an argument,
 * so no test depends on the clock. check() fixes the key and the limits, leaving the id, ticket
 * and time to vary.
 */
#include "common/tickets/SeatTicket.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using tp::tickets::issueSeatTicket;
using tp::tickets::SeatTicketKey;
using tp::tickets::TicketCheck;
using tp::tickets::verifySeatTicket;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kSkew = 30;
constexpr std::int64_t kLifetime = 3600;
// Passing a nonce makes a ticket repeatable; without one, two tickets for the same id and expiry
// differ.
const std::string kNonce = "00112233445566778899aabbccddeeff";

// The result is dereferenced unchecked, which holds because the text is exactly 32 bytes long.
// Another fill gives a different key.
SeatTicketKey key(char fill = 'k') { return *SeatTicketKey::fromBytes(std::string(32, fill)); }

TicketCheck check(const std::string& userId, const std::string& ticket, std::int64_t now = kNow) {
  return verifySeatTicket(key(), userId, ticket, now, kSkew, kLifetime);
}

}  // namespace

TEST(SeatTicket, FreshTicketIsTakenForItsOwnIdOnly) {
  const std::string ticket = issueSeatTicket(key(), "1042", kNow + 600);
  EXPECT_EQ(check("1042", ticket), TicketCheck::valid);
  EXPECT_EQ(check("1043", ticket), TicketCheck::wrongSignature);
  // An id that merely begins with the right one must fail as well.
  EXPECT_EQ(check("10421", ticket), TicketCheck::wrongSignature);
  EXPECT_EQ(verifySeatTicket(key('x'), "1042", ticket, kNow, kSkew, kLifetime), TicketCheck::wrongSignature);
  EXPECT_EQ(ticket.find('_'), std::string::npos) << "the wire separates the ticket from the id by '_'";
  EXPECT_NE(issueSeatTicket(key(), "1042", kNow + 600), ticket) << "each ticket has its own nonce";
}

TEST(SeatTicket, ExpiryAllowsTheClockSkewAndNoMore) {
  // The ticket expires at kNow itself, so with a skew of 30 it is still valid at kNow + 30 and
  // expired at kNow + 31.
  const std::string ticket = issueSeatTicket(key(), "7", kNow, kNonce);
  EXPECT_EQ(check("7", ticket, kNow + kSkew), TicketCheck::valid);
  EXPECT_EQ(check("7", ticket, kNow + kSkew + 1), TicketCheck::expired);
  // An expiry beyond any lifetime the back end hands out is refused even when signed.
  EXPECT_EQ(check("7", issueSeatTicket(key(), "7", kNow + kLifetime + kSkew, kNonce)), TicketCheck::valid);
  // The furthest expiry taken is kNow + 3600 + 30; one more is too far ahead although the
  // signature is right.
  EXPECT_EQ(check("7", issueSeatTicket(key(), "7", kNow + kLifetime + kSkew + 1, kNonce)), TicketCheck::tooFarAhead);
}

TEST(SeatTicket, AlteredOrMalformedTicketsAreRefused) {
  const std::string good = issueSeatTicket(key(), "7", kNow + 60, kNonce);
  const std::string mac = good.substr(good.rfind('.') + 1);
  std::string flipped = good;
  // Swaps the last digit for a different one that is still hex, so the form stays right and only
  // the signature can fail.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  struct Case {
    std::string ticket;
    TicketCheck expected;
  };
  // Tickets of the right form reach the signature check; the others must be reported as malformed.
  // That covers a signature one digit short or long, one in upper case, an empty or negative
  // expiry, and one too large for std::int64_t.
  const Case cases[] = {
      {flipped, TicketCheck::wrongSignature},
      // a later expiry under the old signature
      {"1." + std::to_string(kNow + 120) + "." + kNonce + "." + mac, TicketCheck::wrongSignature},
      {"1." + std::to_string(kNow + 60) + ".ffffffffffffffffffffffffffffffff." + mac, TicketCheck::wrongSignature},
      {"", TicketCheck::malformed},
      {"2" + good.substr(1), TicketCheck::malformed},
      {good.substr(0, good.size() - 1), TicketCheck::malformed},
      {good + "0", TicketCheck::malformed},
      {"1.-5." + kNonce + "." + mac, TicketCheck::malformed},
      {"1.12x." + kNonce + "." + mac, TicketCheck::malformed},
      {"1.." + kNonce + "." + mac, TicketCheck::malformed},
      {"1." + std::to_string(kNow + 60) + "." + kNonce + "." + std::string(64, 'A'), TicketCheck::malformed},
      {"1.99999999999999999999." + kNonce + "." + mac, TicketCheck::malformed},
      {"some-link-secret-of-a-master", TicketCheck::malformed},
  };
  for (const auto& c : cases) EXPECT_EQ(check("7", c.ticket), c.expected) << c.ticket;
}

TEST(SeatTicketKey, FileMustBeOwnerOnlyHexOfThirtyTwoBytes) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("seat-ticket-key-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto write = [&](const std::string& name, const std::string& content, mode_t mode) {
    const auto path = (dir / name).string();
    // The file is closed by the end of this statement; chmod then sets the exact mode, whatever
    // the umask left.
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
    return path;
  };
  const std::string hex64(64, 'a');
  std::string error;
  // Blanks before the key and a newline after it are dropped. The 64 digits "aa..." become 32
  // bytes of 0xaa, two digits to a byte.
  auto good = SeatTicketKey::fromFile(write("good", "  " + hex64 + "\n", 0600), error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(good->bytes(), std::string(32, '\xaa'));

  struct Case {
    std::string name, content;
    mode_t mode;
    std::string errorPart;
  };
  // 62 digits make only 31 bytes. 65 digits cannot be paired into bytes and get the same message
  // as a character that is not hex.
  const Case cases[] = {
      {"shared", hex64, 0640, "owner only"},
      {"short", std::string(62, 'a'), 0600, "shorter than 32 bytes"},
      {"nothex", std::string(63, 'a') + "g", 0600, "hex digits only"},
      {"odd", std::string(65, 'a'), 0600, "hex digits only"},
  };
  for (const auto& c : cases) {
    // Cleared so that text from the case before cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(SeatTicketKey::fromFile(write(c.name, c.content, c.mode), error)) << c.name;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(error.find(c.content), std::string::npos) << "the key never reaches the message";
  }
  EXPECT_FALSE(SeatTicketKey::fromFile((dir / "missing").string(), error));
  EXPECT_FALSE(SeatTicketKey::fromBytes(std::string(31, 'k')));
  std::filesystem::remove_all(dir);
}
