#pragma once
// The one masking helper: hides session tokens, one-time passwords and passwords in any
// text before it reaches a log. Every logger of the project goes through it (the logging
// sinks call it), so callers may log JSON bodies and headers as they are.
// Thread safety: pure function.

#include <string>
#include <string_view>

namespace tp::log {

// What a hidden value is replaced with.
inline constexpr std::string_view kMasked = "***";

// True for keys whose values are secrets: any key ending in "token" or "ticket" (playerToken, seatTicket,
// _authToken, token, ...), "otp", "password" and "accountNumber", regardless of letter case.
bool isSecretKey(std::string_view key);

// Returns `text` with the value of every secret JSON key (at any depth, quoted or not)
// and every "Bearer <token>" replaced by kMasked, and every quoted "mobile" value
// masked to its last four digits (maskMobile).
std::string maskSecrets(std::string_view text);

// A phone number with all but its last four characters hidden: "******3210".
std::string maskMobile(std::string_view mobile);

}  // namespace tp::log
