/*
 * Gathers the back end's options in one plain struct. The member initialisers are the defaults,
 * settingInfo holds the help text for each option, and the Boost.Describe list below the struct
 * makes the members visible by name to generic code such as a loader. These three places name the
 * same fields and have to change together. validate() then checks the rules that types alone
 * cannot express.
 */
#pragma once
// tp-backend's settings: defaults here, then the --config file, then flags. Secrets
// (serverSecret, adminSecret, otpPepper) are read from the settings file only.

#include "common/json/JsonRecord.hpp"
#include "common/settings/SettingsLoader.hpp"

#include <string>

namespace tp::backend {

// A default-constructed object is a complete configuration for a local run: loopback address,
// seeded database, payment simulator on, and both secret-protected APIs off.
struct BackendSettings {
  // Counted in bytes, and applied by validate() only to secrets that are not empty.
  static constexpr std::size_t kMinSecretLength = 16;

  // Loopback: only programs on the same machine can connect until this is changed.
  std::string bindAddress = "127.0.0.1";
  int port = 8080;
  // Empty means no port file is written. It is most useful with port 0, where the number is not
  // known beforehand.
  std::string portFile;
  std::string database;       // "" = <dataFolder>/backend.sqlite
  std::string dataFolder;     // "" = the user's data directory + /tavrel-paplu/backend
  // Used exactly as given when set, so behind a proxy it has to be the address that clients see.
  std::string publicAddress;  // "" = http://127.0.0.1:<port bound>
  // runBackendProgram() seeds for any value but "none"; validate() narrows the choice to the two
  // words.
  std::string seed = "default";
  // Five minutes.
  int otpTtlSeconds = 300;
  int otpCodesPerAddressPerHour = 20;
  int apiAuthFailuresPerMinute = 20;
  // For the two request limits 0 switches the limit off, while the OTP and failed-secret limits
  // above must be at least 1.
  int serverApiRequestsPerSecond = 5000;
  int adminApiRequestsPerMinute = 300;
  // Has to be a name parseLevel() knows, since the program dereferences its result at start.
  std::string logLevel = "info";
  int workerThreads = 4;
  // Each connection takes a file descriptor, so a large value also needs a high enough descriptor
  // limit; the program raises its soft limit to the hard one at start.
  int maxConnections = 1024;
  // Fixed offset with no daylight saving rules; the default is 330 minutes east of UTC.
  std::string displayUtcOffset = "+05:30";
  int avatarCount = 16;
  bool paymentSimulator = true;
  std::string paymentMessageScheme = "tpwebview";
  std::string upiPayeeAddress = "merchant@upi";
  std::string upiPayeeName = "Merchant";
  // Amounts are decimal text rather than double, so parsePaise() can turn them into exact integer
  // paise: "10.00" becomes 1000. At most two decimals and nine digits before the point are
  // accepted, with no sign.
  std::string minDeposit = "10.00";
  std::string maxDeposit = "50000.00";
  std::string minWithdrawal = "100.00";
  std::string maxWithdrawal = "10000.00";
  std::string referralReward = "50.00";
  std::string welcomeBonus = "25.00";
  // The main loop calls payDueWithdrawals() about once a second whatever this holds, so a payment
  // can come up to about a second after it falls due.
  int withdrawalAutoPaySeconds = 0;
  std::string latestVersion;     // "" = the newest stored version row
  std::string updatePackageUrl;  // "" = the stored row's address
  std::string masterServerIp;    // "" = the stored row's
  int masterServerPort = 0;      // 0 = the stored row's
  // A negative number marks "not set" here because 0 is a possible waiting time.
  double roomWaitTime = -1;      // negative = the stored row's
  // The three secrets have empty defaults, so none is built into the program. Empty turns off the
  // API for the first two; for otpPepper it selects the key file beside the database.
  std::string serverSecret;
  std::string adminSecret;
  std::string otpPepper;
  std::string seatTicketKeyFile;  // "" = no seat tickets are issued
  // 14400 seconds, inside the 60 to 86400 that validate() accepts.
  int seatTicketTtlSeconds = 4 * 3600;

  // One row per field, in the same order as the members; the name in a row must match the member's
  // spelling. The trailing true is set on exactly the three secrets that may come from the
  // settings file only.
  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"bindAddress", "", "address to listen on"},
      {"port", "", "listening port (0 picks a free one)"},
      {"portFile", "", "file the bound port is written to once listening"},
      {"database", "", "SQLite file, created owner-only (default <data folder>/backend.sqlite)"},
      {"dataFolder", "",
       "folder of uploads, the OTP outbox and downloads (default ~/.local/share/tavrel-paplu/backend)"},
      {"publicAddress", "", "origin of every link handed out (default http://127.0.0.1:<port>)"},
      {"seed", "", "'default' seeds a fresh database with the catalogue, inbox and offers; 'none' leaves it empty"},
      {"otpTtlSeconds", "", "lifetime of a one-time password"},
      {"otpCodesPerAddressPerHour", "", "one-time passwords one client address may ask for in an hour"},
      {"apiAuthFailuresPerMinute", "",
       "wrong secrets one client address may send to the table server's or operator API in a minute; past it the "
       "address is refused without a comparison until the minute has passed"},
      {"serverApiRequestsPerSecond", "", "table server API requests per client address per second (0 = no limit)"},
      {"adminApiRequestsPerMinute", "", "operator API requests per client address per minute (0 = no limit)"},
      {"logLevel", "", "trace, debug, info, warn, error, critical or off"},
      {"workerThreads", "", "HTTP worker threads"},
      {"maxConnections", "", "HTTP connections open at once; one more is closed at once"},
      {"displayUtcOffset", "", "offset of the dates shown to players, +HH:MM or -HH:MM"},
      {"avatarCount", "", "number of avatars a profile may choose from"},
      {"paymentSimulator", "", "serve the payment simulator page at /pay (no payment provider exists)"},
      {"paymentMessageScheme", "", "scheme of the link the payment page closes with"},
      {"upiPayeeAddress", "", "payee address in the UPI link of a deposit"},
      {"upiPayeeName", "", "payee name in the UPI link of a deposit"},
      {"minDeposit", "", "smallest deposit, rupees"},
      {"maxDeposit", "", "largest deposit, rupees"},
      {"minWithdrawal", "", "smallest withdrawal, rupees"},
      {"maxWithdrawal", "", "largest withdrawal, rupees"},
      {"referralReward", "", "bonus for the owner of a referral code a new player signs in with, rupees"},
      {"welcomeBonus", "", "bonus for a new player who signs in with a referral code, rupees"},
      {"withdrawalAutoPaySeconds", "", "pay pending withdrawals after this many seconds (0 = the operator pays)"},
      {"latestVersion", "", "latest client version (default: the stored version row)"},
      {"updatePackageUrl", "", "address of the update package (default: the stored version row)"},
      {"masterServerIp", "", "master-server address handed to clients (default: the stored version row)"},
      {"masterServerPort", "", "master-server port handed to clients (default: the stored version row)"},
      {"roomWaitTime", "", "seconds a room search waits for players (default: the stored version row)"},
      {"serverSecret", "", "bearer secret of the table server's API, 16+ characters (API off when empty)", true},
      {"adminSecret", "", "bearer secret of the operator API, 16+ characters (API off when empty)", true},
      {"otpPepper", "", "HMAC key of stored one-time passwords (default: generated into a key file)", true},
      {"seatTicketKeyFile", "",
       "owner-only file with the key of seat tickets (64+ hex digits), shared with the master and game servers; "
       "none: no tickets are issued"},
      {"seatTicketTtlSeconds", "", "lifetime of a seat ticket (at most a day)"},
  };

  // Empty when fine, else one line naming the bad setting.
  [[nodiscard]] std::string validate() const;
};
// Describes the members at compile time. A field missing from this list still compiles and keeps
// its default, but code that walks the description does not see it. The macro must stand in the
// struct's own namespace, after its definition.
BOOST_DESCRIBE_STRUCT(BackendSettings, (),
                      (bindAddress, port, portFile, database, dataFolder, publicAddress, seed, otpTtlSeconds,
                       otpCodesPerAddressPerHour, apiAuthFailuresPerMinute, serverApiRequestsPerSecond,
                       adminApiRequestsPerMinute, logLevel, workerThreads, maxConnections, displayUtcOffset,
                       avatarCount, paymentSimulator, paymentMessageScheme, upiPayeeAddress, upiPayeeName, minDeposit,
                       maxDeposit, minWithdrawal, maxWithdrawal, referralReward, welcomeBonus, withdrawalAutoPaySeconds,
                       latestVersion, updatePackageUrl, masterServerIp, masterServerPort, roomWaitTime, serverSecret,
                       adminSecret, otpPepper, seatTicketKeyFile, seatTicketTtlSeconds))

// Minutes east of UTC of "+05:30"; nothing when the text is not [+-]HH:MM.
[[nodiscard]] std::optional<int> parseUtcOffset(const std::string& text);

}  // namespace tp::backend
