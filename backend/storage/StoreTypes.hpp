#pragma once
// Plain values that cross the storage interface. Amounts are paise, times UTC milliseconds.

#include "backend/core/Money.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tp::backend {

using UserId = std::int64_t;

struct UserRow {
  UserId id = 0;
  std::string userName;
  std::string mobile;        // "" for guests
  std::string referralCode;  // "" for guests
  std::string address;
  std::string state;
  std::string emailId;
  int avatarId = 0;
  bool isGuest = false;
};

struct ProfileEdit {
  std::string userName;
  int avatarId = 0;
  std::string address;
  std::string state;
  std::string emailId;
};

struct Balances {
  Paise cash = 0;
  Paise win = 0;
  Paise bonus = 0;
  Paise held = 0;  // withdrawals waiting for the operator; never shown
  [[nodiscard]] Paise shown() const { return cash + win + bonus; }
};

struct PayoutDetails {
  std::string accountHolder;
  std::string accountNumber;
  std::string ifscCode;
  std::string bankName;
  std::string branchName;
  std::string upiId;
  std::string photoFile;  // generated file name under the passbook folder
};

struct SessionInfo {
  UserId userId = 0;
  bool isGuest = false;
};

// The newest unconsumed one-time password of a number.
struct OtpCode {
  std::int64_t id = 0;
  std::string codeHash;
  std::int64_t expiresMs = 0;
  int attempts = 0;
};

// Everything a successful OTP sign-in writes, in one transaction.
struct OtpSignIn {
  std::int64_t otpId = 0;
  std::string mobile;
  std::string referralCode;     // given by the player, upper case; "" = none
  std::string newReferralCode;  // the new user's own code, if one is created
  std::string tokenHash;
  Paise referralReward = 0;
  Paise welcomeBonus = 0;
  int maxSessions = 5;
  std::int64_t nowMs = 0;
};

struct SignInOutcome {
  bool consumed = false;  // false: the code was used or spent meanwhile
  UserId userId = 0;
  bool created = false;
  bool referralApplied = false;
};

// The error codes of the server API, as written in its answers.
enum class MoneyError {
  None,
  UnknownPlayer,
  InsufficientFunds,
  Conflict,
  NoEntry,
  GameRefunded,
  PayoutExceedsPool,
  AlreadyPaid,
  UnknownGameType,
};

struct MoneyOutcome {
  MoneyError error = MoneyError::None;
  std::int64_t transactionId = 0;
  Paise balance = 0;  // cash + win + bonus after the operation (or at the first answer)
};

struct GameResultPlayer {
  UserId userId = 0;
  int points = 0;
  int position = 0;
  bool won = false;
  Paise amount = 0;
};

struct GameResult {
  std::string gameId;
  std::string tableId;
  std::string gameType;
  std::string bodyHash;  // repeated reports must carry the same body
  std::vector<GameResultPlayer> players;
};

struct StatsRow {
  int gameId = 0;  // 0 = all games
  int gamesPlayed = 0;
  int gamesWon = 0;
  Paise totalEarnings = 0;
  Paise highestEarnings = 0;
};

enum class OrderStatus { Created, Paid, Cancelled, Expired };

struct OrderRow {
  std::int64_t id = 0;
  UserId userId = 0;
  Paise amount = 0;
  OrderStatus status = OrderStatus::Created;
  std::int64_t expiresMs = 0;
  std::string pageNonce;
};

// A request that may carry an Idempotency-Key: the first answer is kept with it.
struct RequestKey {
  std::string key;       // "" = none
  std::string bodyHash;  // a repeat with another body is refused
};

enum class KeyedOutcome { Done, Replayed, KeyReused, Refused };

struct WithdrawalRequest {
  UserId userId = 0;
  Paise amount = 0;
  RequestKey requestKey;
  std::int64_t nowMs = 0;
};

struct WithdrawalRow {
  std::int64_t id = 0;
  UserId userId = 0;
  Paise amount = 0;
  std::string status;
  std::int64_t createdMs = 0;
  PayoutDetails payout;
};

enum class SettleOutcome { Done, Repeated, Conflict, NotFound };

struct MessageRow {
  std::int64_t id = 0;
  std::string title;
  std::string description;
  bool isNew = true;
};

struct QueryRow {
  std::int64_t id = 0;
  std::int64_t createdMs = 0;
  std::int64_t updatedMs = 0;
  UserId userId = 0;
  std::string title;
  std::string description;
  std::string status;
};

enum class TxnFilter { All, Credit, Debit };

struct TransactionRow {
  std::int64_t id = 0;
  std::int64_t createdMs = 0;
  std::string txnType;  // "credit" / "debit"
  std::string description;
  Paise amount = 0;
  int variationId = 0;
};

// A list page: records with id below `cap` (0 = from the newest), newest first.
struct PageRequest {
  std::int64_t cap = 0;
  int limit = 21;
};

struct VersionRow {
  std::string version;
  std::string url;
  std::string serverIp;
  int serverPort = 0;
  double waitTime = 0;
};

}  // namespace tp::backend
