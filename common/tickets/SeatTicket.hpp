#pragma once
// Seat tickets: the proof a player hands a master or game server that the back end signed
// them in as the id they register under. The back end issues them, the servers check them
// offline with the same key; nothing is stored anywhere.
//
// A ticket is "1.<expiry>.<nonce>.<mac>": the format version, the expiry in Unix seconds,
// 16 random bytes as 32 hex digits, and HMAC-SHA256 (64 hex digits) over
// "1.<user id>.<expiry>.<nonce>" with the shared key. Its characters are digits, a-f and
// "." only, so it never holds the "_" that separates it from the id on the wire.
// Tickets are secrets: never put one in a log line.
// Thread safety: pure functions, callable from any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tp::tickets {

// The signing key shared by the back end and the servers: at least kMinKeyBytes bytes.
class SeatTicketKey {
 public:
  static constexpr std::size_t kMinKeyBytes = 32;

  // Reads a key file: hex digits (surrounding white space ignored) of at least 32 bytes.
  // The file must be a regular file that only its owner may read or write. On failure
  // returns nothing and sets `error` to one line for the operator (never the key).
  [[nodiscard]] static std::optional<SeatTicketKey> fromFile(const std::string& path, std::string& error);
  // From raw key bytes; nothing when shorter than kMinKeyBytes.
  [[nodiscard]] static std::optional<SeatTicketKey> fromBytes(std::string bytes);

  [[nodiscard]] const std::string& bytes() const { return bytes_; }

 private:
  explicit SeatTicketKey(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

// Why a ticket was not taken; `valid` when it was.
enum class TicketCheck { valid, malformed, wrongSignature, expired, tooFarAhead };

// Words for the operator's log line ("expired", "signed for another id or altered", ...).
[[nodiscard]] std::string_view describe(TicketCheck check);

// A fresh ticket for `userId` that expires at `expiresAt` (Unix seconds), with a random nonce.
[[nodiscard]] std::string issueSeatTicket(const SeatTicketKey& key, std::string_view userId, std::int64_t expiresAt);
// The same with a given nonce (32 hex digits), for tests that need a known ticket.
[[nodiscard]] std::string issueSeatTicket(const SeatTicketKey& key, std::string_view userId, std::int64_t expiresAt,
                                          std::string_view nonceHex);

// Checks `ticket` for `userId` at `now` (Unix seconds). A ticket is taken until
// `skewSeconds` after its expiry (clocks of back end and servers differ a little) and is
// refused when its expiry lies more than `maxLifetimeSeconds` + `skewSeconds` ahead (no
// ticket lives that long). The signature is compared in constant time.
[[nodiscard]] TicketCheck verifySeatTicket(const SeatTicketKey& key, std::string_view userId, std::string_view ticket,
                                           std::int64_t now, std::int64_t skewSeconds, std::int64_t maxLifetimeSeconds);

// Seconds since the Unix epoch by the system clock: the time base of ticket expiries.
[[nodiscard]] std::int64_t unixSecondsNow();

}  // namespace tp::tickets
