/*
 * Checks settings before the program uses them. validate() goes through the fields in order and
 * returns a message for the first bad one, so later checks may build on earlier ones, as the
 * minimum and maximum comparisons do. It shares parseUtcOffset(), parsePaise() and parseLevel()
 * with the code that uses the values, so a text accepted here can also be read there.
 */
#include "backend/BackendSettings.hpp"

#include "backend/core/Money.hpp"
#include "common/log/Logging.hpp"
#include "common/tickets/SeatTicket.hpp"

#include <string>

namespace tp::backend {

// "+05:30" gives 5 * 60 + 30 = 330, and "-03:30" gives -210. The length is tested first, which
// makes the fixed positions below valid to index.
std::optional<int> parseUtcOffset(const std::string& text) {
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  for (int i : {1, 2, 4, 5}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int hours = (text[1] - '0') * 10 + (text[2] - '0');
  const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
  // Hours stop at 14, the largest offset from UTC in civil use. The sign is applied to the total,
  // so the minutes of a negative offset count westward too.
  if (hours > 14 || minutes > 59) return std::nullopt;
  const int total = hours * 60 + minutes;
  return text[0] == '-' ? -total : total;
}

std::string BackendSettings::validate() const {
  // 0 is allowed and asks the system for a free port.
  if (port < 0 || port > 65535) return "port: " + std::to_string(port) + " is not a port number (0 to 65535)";
  if (seed != "default" && seed != "none") return "seed: must be 'default' or 'none'";
  if (otpTtlSeconds < 1) return "otpTtlSeconds: must be at least 1";
  if (otpCodesPerAddressPerHour < 1) return "otpCodesPerAddressPerHour: must be at least 1";
  if (apiAuthFailuresPerMinute < 1) return "apiAuthFailuresPerMinute: must be at least 1";
  if (serverApiRequestsPerSecond < 0) return "serverApiRequestsPerSecond: must be 0 (no limit) or more";
  if (adminApiRequestsPerMinute < 0) return "adminApiRequestsPerMinute: must be 0 (no limit) or more";
  if (!tp::log::parseLevel(logLevel)) return "logLevel: '" + logLevel + "' is not a log level";
  if (workerThreads < 1 || workerThreads > 64) return "workerThreads: must be 1 to 64";
  if (maxConnections < 1 || maxConnections > 100000) return "maxConnections: must be 1 to 100000";
  if (!parseUtcOffset(displayUtcOffset)) return "displayUtcOffset: '" + displayUtcOffset + "' is not +HH:MM";
  if (avatarCount < 1) return "avatarCount: must be at least 1";
  if (paymentMessageScheme.empty()) return "paymentMessageScheme: must not be empty";
  for (const std::string* upi : {&upiPayeeAddress, &upiPayeeName}) {
    if (upi->find_first_of("~`") != std::string::npos) return "upiPayeeAddress/upiPayeeName: must not contain ~ or `";
  }
  const std::pair<const char*, const std::string*> amounts[] = {
      {"minDeposit", &minDeposit},       {"maxDeposit", &maxDeposit},         {"minWithdrawal", &minWithdrawal},
      {"maxWithdrawal", &maxWithdrawal}, {"referralReward", &referralReward}, {"welcomeBonus", &welcomeBonus}};
  for (const auto& [name, text] : amounts) {
    // Every amount must parse here, which is what allows the comparisons below to dereference
    // parsePaise() without a check. An amount added to the settings belongs in this array too.
    if (!parsePaise(*text)) return std::string(name) + ": '" + *text + "' is not an amount such as 100.00";
  }
  // Compared as paise, not as text: "9.00" sorts after "10.00" as a string but is the smaller
  // amount. Equal limits pass.
  if (*parsePaise(minDeposit) > *parsePaise(maxDeposit)) return "minDeposit: above maxDeposit";
  if (*parsePaise(minWithdrawal) > *parsePaise(maxWithdrawal)) return "minWithdrawal: above maxWithdrawal";
  if (withdrawalAutoPaySeconds < 0) return "withdrawalAutoPaySeconds: must not be negative";
  // 0 passes because it means the port of the stored row.
  if (masterServerPort < 0 || masterServerPort > 65535) return "masterServerPort: is not a port number";
  for (const auto& [name, secret] : {std::pair{"serverSecret", &serverSecret}, std::pair{"adminSecret", &adminSecret},
                                     std::pair{"otpPepper", &otpPepper}}) {
    // An empty secret is valid: it turns the API off or, for otpPepper, leads to a generated key.
    // One that is set must reach the minimum length.
    if (!secret->empty() && secret->size() < kMinSecretLength)
      return std::string(name) + ": must be at least " + std::to_string(kMinSecretLength) + " characters";
  }
  if (seatTicketTtlSeconds < 60 || seatTicketTtlSeconds > 86400)
    return "seatTicketTtlSeconds: must be 60 to 86400 (the servers take no ticket that lives longer than a day)";
  if (!seatTicketKeyFile.empty()) {
    std::string error;
    // Loads the key just to see that it can be used, then drops it, so a bad file is reported as a
    // settings error at start rather than when the first ticket is issued.
    if (!tp::tickets::SeatTicketKey::fromFile(seatTicketKeyFile, error)) return "seatTicketKeyFile: " + error;
  }
  // An empty string is the success result, so each failure above must return some text.
  return {};
}

}  // namespace tp::backend
