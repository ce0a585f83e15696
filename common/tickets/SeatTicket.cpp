/*
 * Issues and checks signed tickets made of a version, an expiry, a nonce and a MAC, joined by
 * dots. issueSeatTicket signs the user id together with the first three parts but leaves it out of
 * the ticket, so verifySeatTicket needs the id from its caller. Both sides share signedText and
 * macHex, so a change there makes tickets already issued fail. The key comes from a SeatTicketKey,
 * whose factories refuse one that is too short.
 */
#include "common/tickets/SeatTicket.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tp::tickets {

namespace {

constexpr std::string_view kVersion = "1";
// Two digits per byte: a 16-byte nonce, and below it a 32-byte HMAC-SHA256.
constexpr std::size_t kNonceHexDigits = 32;
constexpr std::size_t kMacHexDigits = 64;
constexpr std::size_t kMaxKeyFileBytes = 4096;

std::string toHex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xf]);
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result holds raw bytes, possibly zeros, and not text: "4f" gives the single byte 4 * 16 + 15
// = 79. Odd lengths are refused because the last digit would have no partner.
std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = hexValue(hex[i]);
    const int low = hexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
  }
  return out;
}

// True for empty text, so verifySeatTicket checks the lengths as well. Capitals are refused since
// toHex writes lower case and the MACs are compared as text.
bool isLowerHex(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// expiry is taken as text so that the verifier signs the very characters it received: 0100 in
// place of 100 parses to the same number but fails the MAC.
std::string signedText(std::string_view userId, std::string_view expiry, std::string_view nonceHex) {
  std::string text;
  text.reserve(userId.size() + expiry.size() + nonceHex.size() + 8);
  text.append(kVersion).append(".").append(userId).append(".").append(expiry).append(".").append(nonceHex);
  return text;
}

std::string macHex(const SeatTicketKey& key, std::string_view text) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.bytes().data(), static_cast<int>(key.bytes().size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac.data(), &length))
    throw std::runtime_error("HMAC-SHA256 failed");
  return toHex(mac.data(), length);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<SeatTicketKey> SeatTicketKey::fromBytes(std::string bytes) {
  if (bytes.size() < kMinKeyBytes) return std::nullopt;
  return SeatTicketKey(std::move(bytes));
}

std::optional<SeatTicketKey> SeatTicketKey::fromFile(const std::string& path, std::string& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = "cannot read the seat ticket key file " + path;
    return std::nullopt;
  }
  // Type and size are checked before the file is opened, since opening a pipe could block and the
  // content is read into memory whole.
  if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxKeyFileBytes)) {
    error = "the seat ticket key file " + path + " is not a small regular file";
    return std::nullopt;
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    error = "the seat ticket key file " + path + " must be readable by its owner only (chmod 600)";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) {
    error = "cannot read the seat ticket key file " + path;
    return std::nullopt;
  }
  // Trimming lets the file end with a newline; white space between the digits still fails.
  auto bytes = fromHex(trimmed(content.str()));
  if (!bytes) {
    error = "the seat ticket key file " + path + " must hold hex digits only";
    return std::nullopt;
  }
  auto key = fromBytes(std::move(*bytes));
  if (!key) error = "the seat ticket key in " + path + " is shorter than 32 bytes (64 hex digits)";
  return key;
}

std::string_view describe(TicketCheck check) {
  switch (check) {
    case TicketCheck::valid:
      return "valid";
    case TicketCheck::malformed:
      return "not a seat ticket";
    case TicketCheck::wrongSignature:
      return "signed for another id or altered";
    case TicketCheck::expired:
      return "expired";
    case TicketCheck::tooFarAhead:
      return "expiry too far ahead";
  }
  return "unknown";
}

// A random nonce makes two tickets for the same user and expiry differ. If the random source fails
// this throws, and no ticket is issued.
std::string issueSeatTicket(const SeatTicketKey& key, std::string_view userId, std::int64_t expiresAt) {
  std::array<unsigned char, kNonceHexDigits / 2> nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1)
    throw std::runtime_error("secure random source failed");
  return issueSeatTicket(key, userId, expiresAt, toHex(nonce.data(), nonce.size()));
}

// The same arguments give the same ticket. The nonce is used as given, but verifySeatTicket
// accepts only 32 lower-case hex digits.
std::string issueSeatTicket(const SeatTicketKey& key, std::string_view userId, std::int64_t expiresAt,
                            std::string_view nonceHex) {
  const std::string expiry = std::to_string(expiresAt);
  std::string ticket(kVersion);
  ticket.append(".").append(expiry).append(".").append(nonceHex).append(".");
  ticket += macHex(key, signedText(userId, expiry, nonceHex));
  return ticket;
}

TicketCheck verifySeatTicket(const SeatTicketKey& key, std::string_view userId, std::string_view ticket,
                             std::int64_t now, std::int64_t skewSeconds, std::int64_t maxLifetimeSeconds) {
  // "1.<expiry>.<nonce>.<mac>"
  const std::size_t first = ticket.find('.');
  // npos is carried along from one search to the next, so testing third alone catches any missing
  // dot.
  const std::size_t second = first == std::string_view::npos ? first : ticket.find('.', first + 1);
  const std::size_t third = second == std::string_view::npos ? second : ticket.find('.', second + 1);
  if (third == std::string_view::npos || ticket.substr(0, first) != kVersion) return TicketCheck::malformed;
  const std::string_view expiry = ticket.substr(first + 1, second - first - 1);
  const std::string_view nonce = ticket.substr(second + 1, third - second - 1);
  const std::string_view mac = ticket.substr(third + 1);
  std::int64_t expiresAt = 0;
  const auto parsed = std::from_chars(expiry.data(), expiry.data() + expiry.size(), expiresAt);
  // At most 18 digits keeps expiresAt below 10^18, which leaves room in 64 bits for adding an
  // ordinary skew. The MAC length must be settled here because CRYPTO_memcmp reads 64 characters
  // whatever mac holds.
  if (expiry.empty() || expiry.size() > 18 || parsed.ec != std::errc() || parsed.ptr != expiry.data() + expiry.size() ||
      expiry.front() == '-' || nonce.size() != kNonceHexDigits || !isLowerHex(nonce) || mac.size() != kMacHexDigits ||
      !isLowerHex(mac))
    return TicketCheck::malformed;
  const std::string expected = macHex(key, signedText(userId, expiry, nonce));
  // The comparison takes the same time wherever the texts differ. It comes before the time checks,
  // so expired and tooFarAhead are reported only for tickets whose signature matches.
  if (CRYPTO_memcmp(expected.data(), mac.data(), kMacHexDigits) != 0) return TicketCheck::wrongSignature;
  // The skew widens both limits. With a skew of 5, an expiry of 1000 passes at 1005 and fails at
  // 1006; at 1000 with a maximum lifetime of 300, an expiry of 1305 passes and 1306 does not.
  if (now > expiresAt + skewSeconds) return TicketCheck::expired;
  if (expiresAt > now + maxLifetimeSeconds + skewSeconds) return TicketCheck::tooFarAhead;
  return TicketCheck::valid;
}

// Uses the wall clock because its epoch is shared between processes, which a steady clock does not
// offer.
std::int64_t unixSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace tp::tickets
