#pragma once
// What the back end keeps, as operations of its own domain. SqliteStore is the one-file
// form; a PostgreSQL store can take its place when one machine is no longer enough, so
// nothing above this interface sees SQL. Every operation that moves money is one
// transaction: idempotency check, balance check, postings, balance cache, domain row.
// Thread safety: every method may be called from any worker thread at the same time.

#include "backend/storage/StoreTypes.hpp"

#include "api/records/GetGameDetails.hpp"
#include "api/records/GetOfferDetails.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tp::backend {

class Store {
 public:
  virtual ~Store() = default;

  // Sessions and users.
  [[nodiscard]] virtual std::optional<SessionInfo> findSession(const std::string& tokenHash, std::int64_t nowMs) = 0;
  virtual bool revokeSession(const std::string& tokenHash) = 0;
  [[nodiscard]] virtual UserId createGuest(const std::string& tokenHash, std::int64_t nowMs) = 0;
  [[nodiscard]] virtual std::optional<UserRow> user(UserId id) = 0;
  // The non-guest user whose own code this is.
  [[nodiscard]] virtual std::optional<UserId> userByReferralCode(const std::string& code) = 0;
  virtual void updateProfile(UserId id, const ProfileEdit& edit) = 0;

  // One-time passwords. storeOtp retires every earlier live code of the number.
  virtual void storeOtp(const std::string& mobile, const std::string& codeHash, std::int64_t nowMs,
                        std::int64_t expiresMs) = 0;
  [[nodiscard]] virtual std::optional<OtpCode> liveOtp(const std::string& mobile) = 0;
  // Takes one of the code's `maxAttempts` attempts before its comparison, so guesses in
  // flight together cannot compare more often than that: the attempt's number (1 for the
  // first), or nothing when none are left or the code was used.
  [[nodiscard]] virtual std::optional<int> claimOtpAttempt(std::int64_t otpId, int maxAttempts) = 0;
  [[nodiscard]] virtual SignInOutcome completeOtpSignIn(const OtpSignIn& signIn) = 0;

  // Wallet.
  [[nodiscard]] virtual Balances balances(UserId id) = 0;
  [[nodiscard]] virtual std::optional<PayoutDetails> payoutDetails(UserId id) = 0;
  virtual void savePayoutDetails(UserId id, const PayoutDetails& details, std::int64_t nowMs) = 0;
  [[nodiscard]] virtual std::vector<TransactionRow> transactions(UserId id, int gameId, TxnFilter filter,
                                                                 PageRequest page) = 0;

  // Deposits. createOrder refuses (KeyedOutcome::Refused) past `maxOpenOrders` open orders.
  struct OrderOutcome {
    KeyedOutcome outcome = KeyedOutcome::Done;
    std::int64_t orderId = 0;
  };
  [[nodiscard]] virtual OrderOutcome createOrder(UserId id, Paise amount, const RequestKey& key, std::int64_t nowMs,
                                                 std::int64_t expiresMs, int maxOpenOrders) = 0;
  // The order, with a `created` order past its expiry turned `expired` first.
  [[nodiscard]] virtual std::optional<OrderRow> order(std::int64_t orderId, std::int64_t nowMs) = 0;
  virtual void setOrderNonce(std::int64_t orderId, const std::string& nonce) = 0;
  // Credits a `created` order once (the deposit, its ledger row and its inbox message);
  // a `paid` order is left as it is. Returns the order's status afterwards.
  [[nodiscard]] virtual OrderStatus confirmOrder(std::int64_t orderId, std::int64_t nowMs) = 0;
  [[nodiscard]] virtual OrderStatus cancelOrder(std::int64_t orderId) = 0;
  virtual void setOrderReferences(std::int64_t orderId, const std::string& txnId, const std::string& paymentId) = 0;

  // Withdrawals: the amount moves from `win` to `held` (Refused when `win` is short).
  struct WithdrawalOutcome {
    KeyedOutcome outcome = KeyedOutcome::Done;
    std::int64_t withdrawalId = 0;
    Paise win = 0;  // the withdrawable balance, for the refusal text
  };
  [[nodiscard]] virtual WithdrawalOutcome createWithdrawal(const WithdrawalRequest& request) = 0;
  [[nodiscard]] virtual std::vector<WithdrawalRow> withdrawals(const std::string& status) = 0;
  // "pay" or "refuse"; `note` is the bank reference or the reason.
  [[nodiscard]] virtual SettleOutcome settleWithdrawal(std::int64_t id, const std::string& action,
                                                       const std::string& note, std::int64_t nowMs) = 0;

  // The table server's money: each idempotent on (game, player).
  [[nodiscard]] virtual MoneyOutcome debitEntry(const std::string& gameId, UserId userId, Paise amount,
                                                std::optional<int> variationId, std::int64_t nowMs) = 0;
  [[nodiscard]] virtual MoneyOutcome creditPayout(const std::string& gameId, UserId userId, Paise amount,
                                                  std::int64_t nowMs) = 0;
  [[nodiscard]] virtual MoneyOutcome refundEntry(const std::string& gameId, UserId userId, std::int64_t nowMs) = 0;
  [[nodiscard]] virtual MoneyError recordResult(const GameResult& result, std::int64_t nowMs) = 0;
  [[nodiscard]] virtual std::vector<StatsRow> stats(UserId id) = 0;

  // Inbox: broadcast messages (no user) and the user's own, minus those the user deleted.
  virtual std::int64_t addMessage(std::optional<UserId> to, const std::string& title, const std::string& description,
                                  std::int64_t nowMs) = 0;
  [[nodiscard]] virtual std::vector<MessageRow> messages(UserId id, PageRequest page) = 0;
  [[nodiscard]] virtual int unreadMessages(UserId id) = 0;
  // False when the message is not visible to the user (deleting one already deleted is fine).
  virtual bool markMessageRead(UserId id, std::int64_t messageId) = 0;
  virtual bool deleteMessage(UserId id, std::int64_t messageId) = 0;

  // Support queries. createQuery refuses (false) past `maxPerDay` queries in 24 hours.
  [[nodiscard]] virtual std::vector<QueryRow> queries(UserId id, PageRequest page) = 0;
  [[nodiscard]] virtual bool createQuery(UserId id, const std::string& title, const std::string& description,
                                         std::int64_t nowMs, int maxPerDay) = 0;
  virtual bool setQueryStatus(std::int64_t queryId, const std::string& status, std::int64_t nowMs) = 0;

  // Catalogue, offers and the version row, as seeded or edited by the operator.
  [[nodiscard]] virtual Velmora::APIClasses::GetGameDetails_Output catalogue() = 0;
  [[nodiscard]] virtual Velmora::APIClasses::GetOfferDetails_Output offers() = 0;
  [[nodiscard]] virtual std::optional<VersionRow> latestVersion() = 0;

  // Housekeeping: orders past their expiry become `expired`; guests with no session used for
  // `guestIdleMs` and nothing in the ledger, results or support queries are deleted with their
  // sessions and messages. Returns the number of guests deleted.
  virtual int sweep(std::int64_t nowMs, std::int64_t guestIdleMs) = 0;

  // Runs the operations `body` makes from this thread in one commit (group commit): each
  // operation inside stays all-or-nothing on its own; a failed commit throws and keeps none.
  virtual void runBatch(const std::function<void()>& body) = 0;

  // Users whose balance cache differs from the sum of their postings (checked at start-up).
  [[nodiscard]] virtual std::vector<UserId> balanceMismatches() = 0;
};

}  // namespace tp::backend
