#pragma once
// The back end's storage in one SQLite file: WAL journal, foreign keys on, owner-only file
// modes, versioned migrations applied at start-up, and the default seed on a fresh file.
// Reads run on pooled connections side by side; writes queue on one lock and run as
// BEGIN IMMEDIATE transactions. A background thread checkpoints the write-ahead log, so no
// request waits for the disk flush a checkpoint makes. The ledger is append-only (triggers refuse changes) and the
// balance cache never goes below zero (a CHECK and a test before each posting).
// Thread safety: every method may be called from any thread; poolLock_ guards idle_,
// writeLock_ serialises write transactions, stopLock_ guards stopping_.

#include "backend/storage/Store.hpp"
#include "backend/storage/detail/Sqlite.hpp"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace tp::backend {

class SqliteStore final : public Store {
 public:
  // Opens (creating owner-only) the file at `path` and migrates it; a fresh file gets the
  // default seed when `seed` is true. Throws sqlite::Error or std::runtime_error.
  SqliteStore(const std::string& path, bool seed);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;  // owns connections
  SqliteStore& operator=(const SqliteStore&) = delete;

  // The schema version this build migrates to.
  static int schemaVersion();

  std::optional<SessionInfo> findSession(const std::string& tokenHash, std::int64_t nowMs) override;
  bool revokeSession(const std::string& tokenHash) override;
  UserId createGuest(const std::string& tokenHash, std::int64_t nowMs) override;
  std::optional<UserRow> user(UserId id) override;
  std::optional<UserId> userByReferralCode(const std::string& code) override;
  void updateProfile(UserId id, const ProfileEdit& edit) override;

  void storeOtp(const std::string& mobile, const std::string& codeHash, std::int64_t nowMs,
                std::int64_t expiresMs) override;
  std::optional<OtpCode> liveOtp(const std::string& mobile) override;
  std::optional<int> claimOtpAttempt(std::int64_t otpId, int maxAttempts) override;
  SignInOutcome completeOtpSignIn(const OtpSignIn& signIn) override;

  Balances balances(UserId id) override;
  std::optional<PayoutDetails> payoutDetails(UserId id) override;
  void savePayoutDetails(UserId id, const PayoutDetails& details, std::int64_t nowMs) override;
  std::vector<TransactionRow> transactions(UserId id, int gameId, TxnFilter filter, PageRequest page) override;

  OrderOutcome createOrder(UserId id, Paise amount, const RequestKey& key, std::int64_t nowMs, std::int64_t expiresMs,
                           int maxOpenOrders) override;
  std::optional<OrderRow> order(std::int64_t orderId, std::int64_t nowMs) override;
  void setOrderNonce(std::int64_t orderId, const std::string& nonce) override;
  OrderStatus confirmOrder(std::int64_t orderId, std::int64_t nowMs) override;
  OrderStatus cancelOrder(std::int64_t orderId) override;
  void setOrderReferences(std::int64_t orderId, const std::string& txnId, const std::string& paymentId) override;

  WithdrawalOutcome createWithdrawal(const WithdrawalRequest& request) override;
  std::vector<WithdrawalRow> withdrawals(const std::string& status) override;
  SettleOutcome settleWithdrawal(std::int64_t id, const std::string& action, const std::string& note,
                                 std::int64_t nowMs) override;

  MoneyOutcome debitEntry(const std::string& gameId, UserId userId, Paise amount, std::optional<int> variationId,
                          std::int64_t nowMs) override;
  MoneyOutcome creditPayout(const std::string& gameId, UserId userId, Paise amount, std::int64_t nowMs) override;
  MoneyOutcome refundEntry(const std::string& gameId, UserId userId, std::int64_t nowMs) override;
  MoneyError recordResult(const GameResult& result, std::int64_t nowMs) override;
  std::vector<StatsRow> stats(UserId id) override;

  std::int64_t addMessage(std::optional<UserId> to, const std::string& title, const std::string& description,
                          std::int64_t nowMs) override;
  std::vector<MessageRow> messages(UserId id, PageRequest page) override;
  int unreadMessages(UserId id) override;
  bool markMessageRead(UserId id, std::int64_t messageId) override;
  bool deleteMessage(UserId id, std::int64_t messageId) override;

  std::vector<QueryRow> queries(UserId id, PageRequest page) override;
  bool createQuery(UserId id, const std::string& title, const std::string& description, std::int64_t nowMs,
                   int maxPerDay) override;
  bool setQueryStatus(std::int64_t queryId, const std::string& status, std::int64_t nowMs) override;

  Velmora::APIClasses::GetGameDetails_Output catalogue() override;
  Velmora::APIClasses::GetOfferDetails_Output offers() override;
  std::optional<VersionRow> latestVersion() override;
  std::vector<UserId> balanceMismatches() override;
  void runBatch(const std::function<void()>& body) override;
  int sweep(std::int64_t nowMs, std::int64_t guestIdleMs) override;

 private:
  class Lease;
  [[nodiscard]] Lease lease();
  // Runs `work` in one BEGIN IMMEDIATE transaction, rolled back when it throws.
  template <class Work>
  auto write(Work&& work);

  void checkpointLoop();

  std::string path_;
  std::mutex poolLock_;
  std::vector<std::unique_ptr<sqlite::Connection>> idle_;
  std::mutex writeLock_;
  // The connection and thread of a running batch; its thread's writes become savepoints.
  sqlite::Connection* batchConnection_ = nullptr;
  std::atomic<std::thread::id> batchThread_{};
  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace tp::backend
