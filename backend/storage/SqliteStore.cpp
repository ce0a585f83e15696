/*
 * Keeps accounts, sessions, wallets, orders, withdrawals, game money, inbox and catalogue in one
 * SQLite file. Reads use a connection leased from a pool; once the file is migrated, changes go
 * through write(), which runs one transaction at a time, or a savepoint when the calling thread is
 * inside runBatch(). Money moves through post(), which writes a transaction row, its ledger
 * entries and the cached balances together, after the caller has looked for an earlier run under
 * the same idempotency key. A background thread moves the write-ahead log into the file.
 */
#include "backend/storage/SqliteStore.hpp"

#include "backend/core/Crypto.hpp"
#include "backend/storage/Schema.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>
#include <stdexcept>

namespace tp::backend {

namespace APIClasses = Velmora::APIClasses;
using sqlite::Connection;

namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
// Whichever limit comes first ends the session. Since last_used may lag by up to an hour, a
// session can count as idle up to an hour before 30 days have passed since its real last use.
constexpr std::int64_t kSessionIdleMs = 30 * kDayMs;
constexpr std::int64_t kSessionLifeMs = 90 * kDayMs;
constexpr std::int64_t kLastUsedStepMs = 3600 * 1000;  // last_used is refreshed at most hourly

// Creates the file owner-only before SQLite opens it, so it never exists with wider modes.
void createOwnerOnly(const std::string& path) {
  // An existing file is opened and left as it is. The mode argument applies just to a newly
  // created file, so the fchmod below is what narrows an older one. A path whose last part is a
  // symbolic link fails here.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw std::runtime_error("cannot create the database file");
  ::fchmod(fd, 0600);
  ::close(fd);
}

// One signed change to one balance, in paise: {"win", -5000} takes ₹50.00 from the winnings.
// `bucket` does not own its text, so it has to point to something that outlives the posting, as
// the string literals used here do.
struct Posting {
  const char* bucket;
  Paise delta;
};

// One money operation as post() books it. `amount` is the unsigned figure for the history and
// `postings` the signed movements; post() does not compare the two, so the caller must keep them
// consistent. `key` must be unique among all transactions. A txnType of "none" keeps the row out
// of the player's history. Callers fill the fields by position, so their order matters.
struct TxnSpec {
  UserId userId = 0;
  const char* kind = "";
  const char* txnType = "credit";
  Paise amount = 0;
  std::string description;
  std::string reference;
  std::string key;
  std::optional<std::string> gameRef;
  std::optional<int> variationId;
  std::vector<Posting> postings;
  std::int64_t nowMs = 0;
};

// A bucket gets its row with its first posting, so a new account may have none; such fields keep
// the defaults of Balances.
Balances readBalances(Connection& c, UserId id) {
  Balances b;
  auto s = c.prepare("SELECT bucket, paise FROM balances WHERE user_id = ?");
  s.bind(id);
  while (s.step()) {
    const std::string bucket = s.text(0);
    const Paise paise = s.integer(1);
    if (bucket == "cash") b.cash = paise;
    else if (bucket == "win") b.win = paise;
    else if (bucket == "bonus") b.bonus = paise;
    else if (bucket == "held") b.held = paise;
  }
  return b;
}

// Any other name lands on `held`. A misspelt bucket would be added up there, until the CHECK on
// ledger_entries refuses its row.
Paise& bucketOf(Balances& b, std::string_view bucket) {
  if (bucket == "cash") return b.cash;
  if (bucket == "win") return b.win;
  if (bucket == "bonus") return b.bonus;
  return b.held;
}

// Appends one money operation: its transaction row, its postings and the balance cache.
// Returns the transaction id, or nothing (and writes nothing) when a bucket would go below 0.
std::optional<std::int64_t> post(Connection& c, const TxnSpec& t) {
  // The outcome is worked out on a copy first, so a refusal leaves nothing written. With win at
  // 5000, the postings win -3000 and held +3000 give win 2000 and 3000 more in held.
  Balances after = readBalances(c, t.userId);
  for (const auto& p : t.postings) {
    Paise& slot = bucketOf(after, p.bucket);
    slot += p.delta;
    // Tested after each posting, so their order counts: a bucket that dips below 0 midway is
    // refused even if a later posting would lift it again.
    if (slot < 0) return std::nullopt;
  }
  // balance_after keeps the balance as it stood after this operation, so a repeated request can be
  // answered with the figure of that time.
  c.prepare(
       "INSERT INTO transactions(user_id, kind, txn_type, amount_paise, description, reference, idempotency_key, "
       "game_ref, variation_id, balance_after, created) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
      .bind(t.userId, t.kind, t.txnType, t.amount, t.description, t.reference, t.key, t.gameRef, t.variationId,
            after.shown(), t.nowMs)
      .run();
  // Taken before the ledger inserts, which would replace the connection's last row id.
  const std::int64_t txnId = c.lastInsertId();
  for (const auto& p : t.postings) {
    // An entry fee lists all three buckets, including those it took nothing from; these leave no
    // ledger row.
    if (p.delta == 0) continue;
    c.prepare("INSERT INTO ledger_entries(transaction_id, user_id, bucket, delta_paise) VALUES (?,?,?,?)")
        .bind(txnId, t.userId, p.bucket, p.delta)
        .run();
    // An update first: an upsert would test the CHECK on the negative delta itself.
    c.prepare("UPDATE balances SET paise = paise + ? WHERE user_id = ? AND bucket = ?")
        .bind(p.delta, t.userId, p.bucket)
        .run();
    // The first movement in a bucket creates its row. changes() has to be read straight after the
    // update, because the next changing statement replaces the count.
    if (c.changes() == 0)
      c.prepare("INSERT INTO balances(user_id, bucket, paise) VALUES (?,?,?)").bind(t.userId, p.bucket, p.delta).run();
  }
  return txnId;
}

// The transaction stored under an idempotency key: its id, amount and balance after.
struct KeyedTxn {
  std::int64_t id = 0;
  Paise amount = 0;
  Paise balanceAfter = 0;
};

// Serves two purposes: finding an earlier run of the same operation, and finding a related one, as
// when creditPayout() looks up the player's entry and refund.
std::optional<KeyedTxn> txnByKey(Connection& c, const std::string& key) {
  auto s = c.prepare("SELECT id, amount_paise, balance_after FROM transactions WHERE idempotency_key = ?");
  s.bind(key);
  if (!s.step()) return std::nullopt;
  return KeyedTxn{s.integer(0), s.integer(1), s.integer(2)};
}

bool userExists(Connection& c, UserId id) {
  auto s = c.prepare("SELECT 1 FROM users WHERE id = ?");
  s.bind(id);
  return s.step();
}

// Without `to` the message has a NULL user_id and is shown to everybody. It runs on the caller's
// connection, so a notice about money commits or rolls back with the money itself.
void insertMessage(Connection& c, std::optional<UserId> to, const std::string& title, const std::string& description,
                   std::int64_t nowMs) {
  c.prepare("INSERT INTO messages(user_id, title, description, created) VALUES (?,?,?,?)")
      .bind(to, title, description, nowMs)
      .run();
}

// The stored result id of (user, endpoint, key), or 0; -1 when the key came with another body.
std::int64_t keyedResult(Connection& c, UserId id, const char* endpoint, const RequestKey& key) {
  // A request without a key is never recognised as a repeat, and keepResult() stores nothing for
  // it.
  if (key.key.empty()) return 0;
  auto s = c.prepare("SELECT body_hash, result_id FROM request_keys WHERE user_id = ? AND endpoint = ? AND key = ?");
  s.bind(id, endpoint, key.key);
  if (!s.step()) return 0;
  // Stored ids are positive (orders from 100000000, withdrawals from 1), which leaves 0 and -1
  // free as signals.
  return s.text(0) == key.bodyHash ? s.integer(1) : -1;
}

// Belongs in the same write() as the work it records; apart from it, a crash in between would let
// a repeat do the work twice. The primary key refuses a second result for the same key, so
// keyedResult() must be asked first.
void keepResult(Connection& c, UserId id, const char* endpoint, const RequestKey& key, std::int64_t resultId) {
  if (key.key.empty()) return;
  c.prepare("INSERT INTO request_keys(user_id, endpoint, key, body_hash, result_id) VALUES (?,?,?,?,?)")
      .bind(id, endpoint, key.key, key.bodyHash, resultId)
      .run();
}

// Every other text reads as Created; the CHECK on orders.status leaves just 'created' for that
// case.
OrderStatus orderStatusOf(const std::string& text) {
  if (text == "paid") return OrderStatus::Paid;
  if (text == "cancelled") return OrderStatus::Cancelled;
  if (text == "expired") return OrderStatus::Expired;
  return OrderStatus::Created;
}

// Reads JSON kept in a text column, such as category_ids '[1,2]'. Text that does not parse fails
// the whole call instead of yielding an incomplete answer.
template <class T>
T fromStoredJson(const std::string& text) {
  auto value = json::fromJson<T>(text);
  if (!value) throw std::runtime_error("stored catalogue value does not read");
  return std::move(*value);
}

}  // namespace

// A pooled connection, handed back when it goes.
class SqliteStore::Lease {
 public:
  Lease(SqliteStore& store, std::unique_ptr<Connection> connection)
      : store_(store), connection_(std::move(connection)) {}
  // Runs on exceptions too, so a transaction must be ended before its lease goes: an open one
  // would pass to the next borrower. Statements are declared after the lease they use and are
  // therefore destroyed before the connection is handed back.
  ~Lease() {
    std::lock_guard guard(store_.poolLock_);
    store_.idle_.push_back(std::move(connection_));
  }
  // With copying deleted and no move, lease() can still return by value, because C++17 builds the
  // returned object directly in the caller's variable.
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  Connection& operator*() { return *connection_; }
  Connection* operator->() { return connection_.get(); }

 private:
  // The store has to outlive its leases, since the destructor locks and fills its pool.
  SqliteStore& store_;
  std::unique_ptr<Connection> connection_;
};

// Takes the connection returned last, or opens another when none is idle. The pool has no upper
// limit: it grows to the largest number of leases held at one time and keeps those connections
// until the store goes. poolLock_ is not held while a connection opens, so others can take and
// return theirs meanwhile.
SqliteStore::Lease SqliteStore::lease() {
  {
    std::lock_guard guard(poolLock_);
    if (!idle_.empty()) {
      auto connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
  }
  // The three settings below belong to a connection and not to the file, so every new one needs
  // them. Without the first, SQLite would ignore the REFERENCES and CASCADE clauses of the schema.
  auto connection = std::make_unique<Connection>(path_);
  // Commits append to the log without a flush (a crash of the process loses nothing); the
  // checkpoint thread moves the log into the file.
  connection->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA wal_autocheckpoint = 0;");
  return Lease(*this, std::move(connection));
}

// Runs `work` in a transaction and returns its result; an exception undoes its statements and goes
// on to the caller. Any normal return commits, even one that reports a refusal, so `work` must
// either check before it writes or throw. The void form is separate because there is no result to
// hold across the commit.
template <class Work>
auto SqliteStore::write(Work&& work) {
  // This thread already holds writeLock_ and an open transaction through runBatch(), so the
  // operation nests in it as a savepoint that can be undone alone. Other threads do not match the
  // id and wait at the lock below.
  if (batchThread_.load() == std::this_thread::get_id()) {
    Connection& c = *batchConnection_;
    c.prepare("SAVEPOINT operation").run();
    try {
      if constexpr (std::is_void_v<decltype(work(c))>) {
        work(c);
        c.prepare("RELEASE operation").run();
        return;
      } else {
        auto result = work(c);
        c.prepare("RELEASE operation").run();
        return result;
      }
    } catch (...) {
      // ROLLBACK TO undoes the changes but leaves the savepoint standing, hence the RELEASE. The
      // batch's transaction stays open, and its body may catch the exception and go on.
      c.exec("ROLLBACK TO operation; RELEASE operation");
      throw;
    }
  }
  // Writers of this process queue here instead of meeting SQLite's busy error. The guard is
  // declared before the lease, so the connection is back in the pool before the next writer
  // starts.
  std::lock_guard guard(writeLock_);
  auto c = lease();
  // IMMEDIATE takes SQLite's write lock at once. What `work` reads therefore cannot be changed by
  // another writer before it writes, which the check-then-insert steps below rely on.
  c->prepare("BEGIN IMMEDIATE").run();
  try {
    if constexpr (std::is_void_v<decltype(work(*c))>) {
      work(*c);
      c->prepare("COMMIT").run();
    } else {
      auto result = work(*c);
      c->prepare("COMMIT").run();
      return result;
    }
  } catch (...) {
    c->exec("ROLLBACK");
    throw;
  }
}

// The order matters: the file gets its mode before SQLite opens it, the schema is brought up to
// date next, and the thread starts last. Were it started earlier, an exception here would destroy
// a running std::thread, which ends the program.
SqliteStore::SqliteStore(const std::string& path, bool seed) : path_(path) {
  createOwnerOnly(path);
  // Held to the end of the constructor, then the pool's first connection. The page size set below
  // takes effect just in a file without any pages; an existing database keeps its own.
  auto c = lease();
  // Small pages: a money operation touches about eight pages, and each is written to the log whole.
  c->exec("PRAGMA page_size = 1024; PRAGMA journal_mode = WAL");
  int version = 0;
  {
    auto s = c->prepare("PRAGMA user_version");
    if (s.step()) version = static_cast<int>(s.integer(0));
  }
  const auto steps = schema::migrations();
  // With one migration known, a file marked 2 is refused, while one marked 1 opens without any
  // step.
  if (version > static_cast<int>(steps.size()))
    throw std::runtime_error("the database is from a newer build (schema " + std::to_string(version) + ")");
  // SQLite reports version 0 for a new file. Because this is true just once in a file's life, a
  // database first opened without the seed is not seeded later.
  const bool fresh = version == 0;
  // A file at version N starts with element N. The step, its new version number and, in the last
  // step, the seed commit together, so a crash leaves the file at a whole version and the next
  // start carries on from there.
  for (std::size_t i = static_cast<std::size_t>(version); i < steps.size(); ++i) {
    c->exec("BEGIN IMMEDIATE");
    try {
      c->exec(steps[i]);
      c->exec(("PRAGMA user_version = " + std::to_string(i + 1)).c_str());
      if (fresh && seed && i + 1 == steps.size()) c->exec(schema::defaultSeed());
      c->exec("COMMIT");
    } catch (...) {
      c->exec("ROLLBACK");
      throw;
    }
  }
  // The WAL and shared-memory files take the database's mode from SQLite; keep them owner-only too.
  for (const char* suffix : {"-wal", "-shm"}) ::chmod((path + suffix).c_str(), 0600);
  checkpointer_ = std::thread([this] { checkpointLoop(); });
}

// The flag is set under stopLock_, so the thread cannot test it, miss the signal and go back to
// waiting. The join keeps the members it uses alive until it has finished.
SqliteStore::~SqliteStore() {
  {
    std::lock_guard guard(stopLock_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  checkpointer_.join();
}

// Uses its own connection, so checkpoints never take one from the pool. Automatic checkpoints are
// off on the pooled connections, which makes this loop what keeps the log from growing while the
// store runs.
void SqliteStore::checkpointLoop() {
  Connection connection(path_);
  std::unique_lock guard(stopLock_);
  while (!stopSignal_.wait_for(guard, std::chrono::milliseconds(200), [this] { return stopping_; })) {
    // Released during the disk work so that the destructor can set the flag meanwhile; wait_for
    // needs the lock held again afterwards.
    guard.unlock();
    try {
      // PASSIVE copies what it can without waiting for readers or writers and leaves the rest to a
      // later round, 200 ms on.
      connection.exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const sqlite::Error&) {
      // Busy now: the next round catches up.
    }
    guard.lock();
  }
}

// The version this build brings a file to, counted from the migrations and not read from the file.
int SqliteStore::schemaVersion() { return static_cast<int>(schema::migrations().size()); }

// --- sessions and users ---

std::optional<SessionInfo> SqliteStore::findSession(const std::string& tokenHash, std::int64_t nowMs) {
  std::int64_t lastUsed = 0;
  SessionInfo info;
  {
    // The lease ends with this block, so the connection is back in the pool before write() below
    // takes one.
    auto c = lease();
    auto s = c->prepare(
        "SELECT s.user_id, s.created, s.last_used, u.is_guest FROM sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = ? AND s.revoked = 0 AND u.blocked = 0");
    s.bind(tokenHash);
    if (!s.step()) return std::nullopt;
    info.userId = s.integer(0);
    const std::int64_t created = s.integer(1);
    lastUsed = s.integer(2);
    info.isGuest = s.integer(3) != 0;
    // An expired session is just refused; its row is not marked revoked. Exactly 30 days idle
    // still passes.
    if (nowMs - lastUsed > kSessionIdleMs || nowMs - created > kSessionLifeMs) return std::nullopt;
  }
  // Keeps a lookup from turning into a write each time: with last_used at 10:00, a request at
  // 10:59 writes nothing and one at 11:01 moves it forward.
  if (nowMs - lastUsed > kLastUsedStepMs) {
    write([&](Connection& c) {
      c.prepare("UPDATE sessions SET last_used = ? WHERE token_hash = ?").bind(nowMs, tokenHash).run();
    });
  }
  return info;
}

// Returns false when no live session has this hash, so a second sign-out with the same token is
// told apart from the first.
bool SqliteStore::revokeSession(const std::string& tokenHash) {
  return write([&](Connection& c) {
    c.prepare("UPDATE sessions SET revoked = 1 WHERE token_hash = ? AND revoked = 0").bind(tokenHash).run();
    return c.changes() > 0;
  });
}

UserId SqliteStore::createGuest(const std::string& tokenHash, std::int64_t nowMs) {
  return write([&](Connection& c) {
    // A guest has neither mobile nor referral code. Both stay NULL, which a UNIQUE column allows
    // in any number of rows.
    c.prepare("INSERT INTO users(user_name, is_guest, referral_code, created) VALUES ('', 1, NULL, ?)")
        .bind(nowMs)
        .run();
    // The name contains the id, which exists only after the insert, so the row is renamed within
    // the same transaction: 100001 becomes Guest100001.
    const UserId id = c.lastInsertId();
    c.prepare("UPDATE users SET user_name = ? WHERE id = ?").bind("Guest" + std::to_string(id), id).run();
    c.prepare("INSERT INTO sessions(token_hash, user_id, created, last_used) VALUES (?,?,?,?)")
        .bind(tokenHash, id, nowMs, nowMs)
        .run();
    return id;
  });
}

std::optional<UserRow> SqliteStore::user(UserId id) {
  auto c = lease();
  // The NULL mobile and referral code of a guest come out as empty strings. The columns are read
  // by position into UserRow, so the two orders must match.
  auto s = c->prepare(
      "SELECT user_name, COALESCE(mobile, ''), COALESCE(referral_code, ''), address, state, email_id, avatar_id, "
      "is_guest FROM users WHERE id = ?");
  s.bind(id);
  if (!s.step()) return std::nullopt;
  return UserRow{id,
                 s.text(0),
                 s.text(1),
                 s.text(2),
                 s.text(3),
                 s.text(4),
                 s.text(5),
                 static_cast<int>(s.integer(6)),
                 s.integer(7) != 0};
}

std::optional<UserId> SqliteStore::userByReferralCode(const std::string& code) {
  auto c = lease();
  auto s = c->prepare("SELECT id FROM users WHERE referral_code = ? AND is_guest = 0");
  s.bind(code);
  if (!s.step()) return std::nullopt;
  return s.integer(0);
}

// Replaces all five fields, so the caller passes the complete profile and not just what changed.
// An unknown id changes nothing and is not reported.
void SqliteStore::updateProfile(UserId id, const ProfileEdit& edit) {
  write([&](Connection& c) {
    c.prepare("UPDATE users SET user_name = ?, avatar_id = ?, address = ?, state = ?, email_id = ? WHERE id = ?")
        .bind(edit.userName, edit.avatarId, edit.address, edit.state, edit.emailId, id)
        .run();
  });
}

// --- one-time passwords ---

void SqliteStore::storeOtp(const std::string& mobile, const std::string& codeHash, std::int64_t nowMs,
                           std::int64_t expiresMs) {
  write([&](Connection& c) {
    // Older codes for the number are used up first, so at most one is live and a new request makes
    // the previous code useless.
    c.prepare("UPDATE otp_codes SET consumed = 1 WHERE mobile = ? AND consumed = 0").bind(mobile).run();
    c.prepare("INSERT INTO otp_codes(mobile, code_hash, created, expires) VALUES (?,?,?,?)")
        .bind(mobile, codeHash, nowMs, expiresMs)
        .run();
  });
}

std::optional<OtpCode> SqliteStore::liveOtp(const std::string& mobile) {
  auto c = lease();
  // Live means not yet consumed. Expiry and attempts are returned without being tested, for the
  // caller to judge.
  auto s = c->prepare(
      "SELECT id, code_hash, expires, attempts FROM otp_codes WHERE mobile = ? AND consumed = 0 "
      "ORDER BY id DESC LIMIT 1");
  s.bind(mobile);
  if (!s.step()) return std::nullopt;
  return OtpCode{s.integer(0), s.text(1), s.integer(2), static_cast<int>(s.integer(3))};
}

// The test and the increment are one UPDATE, so guesses arriving together cannot share an attempt.
// With maxAttempts 5 the fifth call returns 5 and the sixth returns nothing, as does a call for a
// consumed or unknown code.
std::optional<int> SqliteStore::claimOtpAttempt(std::int64_t otpId, int maxAttempts) {
  return write([&](Connection& c) -> std::optional<int> {
    c.prepare("UPDATE otp_codes SET attempts = attempts + 1 WHERE id = ? AND consumed = 0 AND attempts < ?")
        .bind(otpId, maxAttempts)
        .run();
    if (c.changes() != 1) return std::nullopt;
    auto s = c.prepare("SELECT attempts FROM otp_codes WHERE id = ?");
    s.bind(otpId);
    return s.step() ? std::optional<int>(static_cast<int>(s.integer(0))) : std::nullopt;
  });
}

// Using up the code, creating the account, paying both bonuses and opening the session are one
// transaction: if a later step throws, the code becomes usable again. For a number that already
// has an account, the referral code is ignored.
SignInOutcome SqliteStore::completeOtpSignIn(const OtpSignIn& in) {
  return write([&](Connection& c) {
    SignInOutcome out;
    // This update decides between two sign-ins with the same code: one changes the row, and the
    // other gets an outcome without `consumed`.
    c.prepare("UPDATE otp_codes SET consumed = 1 WHERE id = ? AND consumed = 0").bind(in.otpId).run();
    if (c.changes() != 1) return out;
    out.consumed = true;
    {
      auto s = c.prepare("SELECT id FROM users WHERE mobile = ?");
      s.bind(in.mobile);
      if (s.step()) out.userId = s.integer(0);
    }
    // 0 stands for no account found; real ids start above 100000.
    if (out.userId == 0) {
      c.prepare("INSERT INTO users(user_name, mobile, referral_code, created) VALUES ('', ?, ?, ?)")
          .bind(in.mobile, in.newReferralCode, in.nowMs)
          .run();
      out.userId = c.lastInsertId();
      out.created = true;
      c.prepare("UPDATE users SET user_name = ? WHERE id = ?")
          .bind("Player" + std::to_string(out.userId), out.userId)
          .run();
      std::optional<UserId> referrer;
      if (!in.referralCode.empty()) {
        // The new account's own code is already stored at this point, so the last condition keeps
        // it from referring itself.
        auto s = c.prepare("SELECT id FROM users WHERE referral_code = ? AND is_guest = 0 AND id <> ?");
        s.bind(in.referralCode, out.userId);
        if (s.step()) referrer = s.integer(0);
      }
      // A referral code that matches nobody is no error: the sign-in goes on without either bonus.
      if (referrer) {
        out.referralApplied = true;
        const std::string newId = std::to_string(out.userId);
        c.prepare("UPDATE users SET referred_by = ? WHERE id = ?").bind(*referrer, out.userId).run();
        // Both keys carry the new user's id, although this reward goes to the referrer. For user
        // 100007 they are referral:100007 and welcome:100007, so a referrer can earn from many
        // friends but once from each.
        TxnSpec reward{
            *referrer,       "referral_bonus",    "credit",     in.referralReward, "Referral bonus",
            "user:" + newId, "referral:" + newId, std::nullopt, std::nullopt,      {{"bonus", in.referralReward}},
            in.nowMs};
        post(c, reward);
        TxnSpec welcome{
            out.userId,      "welcome_bonus",    "credit",     in.welcomeBonus, "Welcome bonus",
            "user:" + newId, "welcome:" + newId, std::nullopt, std::nullopt,    {{"bonus", in.welcomeBonus}},
            in.nowMs};
        post(c, welcome);
        insertMessage(c, *referrer, "Referral bonus",
                      "₹" + formatPaise(in.referralReward) + " bonus: a friend joined with your referral code.",
                      in.nowMs);
        insertMessage(c, out.userId, "Welcome bonus",
                      "₹" + formatPaise(in.welcomeBonus) + " bonus has been added to your wallet.", in.nowMs);
      }
    }
    // A new session beyond the cap retires the oldest live ones.
    c.prepare("INSERT INTO sessions(token_hash, user_id, created, last_used) VALUES (?,?,?,?)")
        .bind(in.tokenHash, out.userId, in.nowMs, in.nowMs)
        .run();
    // Keeps the newest maxSessions by id, and the session just inserted has the highest. With a
    // cap of 3 and three already live, the oldest is revoked.
    c.prepare(
         "UPDATE sessions SET revoked = 1 WHERE user_id = ? AND revoked = 0 AND token_hash NOT IN ("
         "SELECT token_hash FROM sessions WHERE user_id = ? AND revoked = 0 ORDER BY id DESC LIMIT ?)")
        .bind(out.userId, out.userId, in.maxSessions)
        .run();
    return out;
  });
}

// --- wallet ---

Balances SqliteStore::balances(UserId id) {
  auto c = lease();
  return readBalances(*c, id);
}

std::optional<PayoutDetails> SqliteStore::payoutDetails(UserId id) {
  auto c = lease();
  auto s = c->prepare(
      "SELECT account_holder, account_number, ifsc_code, bank_name, branch_name, upi_id, photo_file "
      "FROM payout_details WHERE user_id = ? ORDER BY id DESC LIMIT 1");
  s.bind(id);
  if (!s.step()) return std::nullopt;
  return PayoutDetails{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6)};
}

// Adds a row instead of overwriting, and payoutDetails() returns the newest. A withdrawal refers
// to the row that was current when it was requested, so a later edit does not change where a
// pending one is paid.
void SqliteStore::savePayoutDetails(UserId id, const PayoutDetails& d, std::int64_t nowMs) {
  write([&](Connection& c) {
    c.prepare(
         "INSERT INTO payout_details(user_id, account_holder, account_number, ifsc_code, bank_name, branch_name, "
         "upi_id, photo_file, created) VALUES (?,?,?,?,?,?,?,?,?)")
        .bind(id, d.accountHolder, d.accountNumber, d.ifscCode, d.bankName, d.branchName, d.upiId, d.photoFile, nowMs)
        .run();
  });
}

std::vector<TransactionRow> SqliteStore::transactions(UserId id, int gameId, TxnFilter filter, PageRequest page) {
  // Any other filter selects both directions. Rows of type "none", such as a paid withdrawal whose
  // hold was already shown as a debit, are left out. A gameId other than 0 also drops deposits and
  // other rows without a variation. page.cap is exclusive: with ids 9 to 1 and limit 3, the first
  // page gives 9, 8, 7 and cap 7 then gives 6, 5, 4.
  const char* type = filter == TxnFilter::Credit ? "credit" : filter == TxnFilter::Debit ? "debit" : "";
  auto c = lease();
  auto s = c->prepare(
      "SELECT t.id, t.created, t.txn_type, t.description, t.amount_paise, COALESCE(t.variation_id, 0) "
      "FROM transactions t LEFT JOIN variations v ON v.id = t.variation_id "
      "WHERE t.user_id = ?1 AND t.txn_type <> 'none' AND (?2 = '' OR t.txn_type = ?2) "
      "AND (?3 = 0 OR v.game_id = ?3) AND (?4 = 0 OR t.id < ?4) ORDER BY t.id DESC LIMIT ?5");
  s.bind(id, type, gameId, page.cap, page.limit);
  std::vector<TransactionRow> rows;
  while (s.step())
    rows.push_back({s.integer(0), s.integer(1), s.text(2), s.text(3), s.integer(4), static_cast<int>(s.integer(5))});
  return rows;
}

Store::OrderOutcome SqliteStore::createOrder(UserId id, Paise amount, const RequestKey& key, std::int64_t nowMs,
                                             std::int64_t expiresMs, int maxOpenOrders) {
  return write([&](Connection& c) {
    // Asked before any limit, so a repeat gets its first order id back even when the user has
    // since reached maxOpenOrders.
    const std::int64_t kept = keyedResult(c, id, "CreateOrder", key);
    if (kept < 0) return OrderOutcome{KeyedOutcome::KeyReused, 0};
    if (kept > 0) return OrderOutcome{KeyedOutcome::Replayed, kept};
    // Overdue orders are closed first so that they do not count as open. This stays committed even
    // when the new order is refused.
    c.prepare("UPDATE orders SET status = 'expired' WHERE user_id = ? AND status = 'created' AND expires <= ?")
        .bind(id, nowMs)
        .run();
    {
      auto s = c.prepare("SELECT COUNT(*) FROM orders WHERE user_id = ? AND status = 'created'");
      s.bind(id);
      if (s.step() && s.integer(0) >= maxOpenOrders) return OrderOutcome{KeyedOutcome::Refused, 0};
    }
    // Order ids are random, so one cannot be guessed from another.
    std::int64_t orderId = 0;
    // Draws again until the id is free. Nobody can take it between the test and the insert, since
    // this transaction holds the write lock. The upper bound is the largest signed 32-bit number.
    for (;;) {
      orderId = crypto::randomInRange(100000000, 2147483647);
      auto s = c.prepare("SELECT 1 FROM orders WHERE id = ?");
      s.bind(orderId);
      if (!s.step()) break;
    }
    c.prepare("INSERT INTO orders(id, user_id, amount_paise, status, created, expires) VALUES (?,?,?,'created',?,?)")
        .bind(orderId, id, amount, nowMs, expiresMs)
        .run();
    keepResult(c, id, "CreateOrder", key, orderId);
    return OrderOutcome{KeyedOutcome::Done, orderId};
  });
}

std::optional<OrderRow> SqliteStore::order(std::int64_t orderId, std::int64_t nowMs) {
  std::optional<OrderRow> row;
  {
    auto c = lease();
    auto s = c->prepare("SELECT user_id, amount_paise, status, expires, page_nonce FROM orders WHERE id = ?");
    s.bind(orderId);
    if (!s.step()) return std::nullopt;
    row = OrderRow{orderId, s.integer(0), s.integer(1), orderStatusOf(s.text(2)), s.integer(3), s.text(4)};
  }
  // An order whose time is exactly now counts as expired, as it does in createOrder(),
  // confirmOrder() and sweep(). The update tests the status again, because the read above has
  // ended and another writer may have changed the row.
  if (row->status == OrderStatus::Created && row->expiresMs <= nowMs) {
    write([&](Connection& c) {
      c.prepare("UPDATE orders SET status = 'expired' WHERE id = ? AND status = 'created'").bind(orderId).run();
    });
    row->status = OrderStatus::Expired;
  }
  return row;
}

void SqliteStore::setOrderNonce(std::int64_t orderId, const std::string& nonce) {
  write([&](Connection& c) { c.prepare("UPDATE orders SET page_nonce = ? WHERE id = ?").bind(nonce, orderId).run(); });
}

// Credits an order at most once. Just an open order that is still in time reaches post(); in any
// other case the status found is returned, so a repeated confirmation gets Paid without a second
// deposit. An unknown id answers Expired.
OrderStatus SqliteStore::confirmOrder(std::int64_t orderId, std::int64_t nowMs) {
  return write([&](Connection& c) {
    UserId userId = 0;
    Paise amount = 0;
    OrderStatus status = OrderStatus::Expired;
    {
      auto s = c.prepare("SELECT user_id, amount_paise, status, expires FROM orders WHERE id = ?");
      s.bind(orderId);
      if (!s.step()) return OrderStatus::Expired;
      userId = s.integer(0);
      amount = s.integer(1);
      status = orderStatusOf(s.text(2));
      // Changes the answer alone; the row itself is marked by order(), createOrder() or sweep().
      if (status == OrderStatus::Created && s.integer(3) <= nowMs) status = OrderStatus::Expired;
    }
    if (status != OrderStatus::Created) return status;
    const std::string id = std::to_string(orderId);
    // The nonce stays: a repeated confirmation of the same page answers the same close link.
    c.prepare("UPDATE orders SET status = 'paid' WHERE id = ?").bind(orderId).run();
    // A deposit goes to `cash`, which createWithdrawal() does not pay out. The key order:<id> is a
    // second barrier: its uniqueness refuses another deposit for the same order.
    TxnSpec deposit{userId,        "deposit",     "credit",     amount,       "Deposit - Order #" + id,
                    "order:" + id, "order:" + id, std::nullopt, std::nullopt, {{"cash", amount}},
                    nowMs};
    post(c, deposit);
    insertMessage(c, userId, "Deposit successful", "₹" + formatPaise(amount) + " has been added to your wallet.",
                  nowMs);
    return OrderStatus::Paid;
  });
}

OrderStatus SqliteStore::cancelOrder(std::int64_t orderId) {
  return write([&](Connection& c) {
    // Touches an open order alone. The status is then read back, so for a paid order the answer is
    // Paid and nothing has changed.
    c.prepare("UPDATE orders SET status = 'cancelled', page_nonce = '' WHERE id = ? AND status = 'created'")
        .bind(orderId)
        .run();
    auto s = c.prepare("SELECT status FROM orders WHERE id = ?");
    s.bind(orderId);
    return s.step() ? orderStatusOf(s.text(0)) : OrderStatus::Expired;
  });
}

void SqliteStore::setOrderReferences(std::int64_t orderId, const std::string& txnId, const std::string& paymentId) {
  write([&](Connection& c) {
    c.prepare("UPDATE orders SET txn_id = ?, payment_id = ? WHERE id = ?").bind(txnId, paymentId, orderId).run();
  });
}

// Moves the amount from `win` to `held` and leaves the withdrawal pending, until
// settleWithdrawal() clears `held` in either direction. Winnings alone count: with cash 10000 and
// win 3000, a request for 5000 is refused and reports 3000.
Store::WithdrawalOutcome SqliteStore::createWithdrawal(const WithdrawalRequest& r) {
  return write([&](Connection& c) {
    const std::int64_t kept = keyedResult(c, r.userId, "CreateWithdrawal", r.requestKey);
    if (kept < 0) return WithdrawalOutcome{KeyedOutcome::KeyReused, 0, 0};
    if (kept > 0) return WithdrawalOutcome{KeyedOutcome::Replayed, kept, 0};
    const Balances before = readBalances(c, r.userId);
    if (r.amount > before.win) return WithdrawalOutcome{KeyedOutcome::Refused, 0, before.win};
    std::int64_t payoutId = 0;
    {
      // The row found here is fixed in the withdrawal. A user who has saved no payout details is
      // refused just as one with too little money.
      auto s = c.prepare("SELECT id FROM payout_details WHERE user_id = ? ORDER BY id DESC LIMIT 1");
      s.bind(r.userId);
      if (!s.step()) return WithdrawalOutcome{KeyedOutcome::Refused, 0, before.win};
      payoutId = s.integer(0);
    }
    c.prepare("INSERT INTO withdrawals(user_id, amount_paise, status, payout_id, created) VALUES (?,?,'pending',?,?)")
        .bind(r.userId, r.amount, payoutId, r.nowMs)
        .run();
    const std::int64_t id = c.lastInsertId();
    const std::string text = std::to_string(id);
    TxnSpec hold{r.userId,
                 "withdrawal_hold",
                 "debit",
                 r.amount,
                 "Withdrawal request #" + text,
                 "withdrawal:" + text,
                 "withdrawal:" + text + ":hold",
                 std::nullopt,
                 std::nullopt,
                 {{"win", -r.amount}, {"held", r.amount}},
                 r.nowMs};
    // Cannot happen while the test against before.win stands in the same transaction. It throws
    // because a plain return would commit the withdrawal row inserted above without its hold.
    if (!post(c, hold)) throw std::logic_error("withdrawal hold past the checked balance");
    insertMessage(c, r.userId, "Withdrawal requested",
                  "Your withdrawal of ₹" + formatPaise(r.amount) + " is being processed.", r.nowMs);
    keepResult(c, r.userId, "CreateWithdrawal", r.requestKey, id);
    return WithdrawalOutcome{KeyedOutcome::Done, id, before.win - r.amount};
  });
}

std::vector<WithdrawalRow> SqliteStore::withdrawals(const std::string& status) {
  auto c = lease();
  auto s = c->prepare(
      "SELECT w.id, w.user_id, w.amount_paise, w.status, w.created, p.account_holder, p.account_number, p.ifsc_code, "
      "p.bank_name, p.branch_name, p.upi_id FROM withdrawals w JOIN payout_details p ON p.id = w.payout_id "
      "WHERE ?1 = '' OR w.status = ?1 ORDER BY w.id");
  s.bind(status);
  std::vector<WithdrawalRow> rows;
  while (s.step()) {
    // The details are those of the time of the request, joined through payout_id. The photo file
    // is not selected, so its field stays blank.
    rows.push_back({s.integer(0), s.integer(1), s.integer(2), s.text(3), s.integer(4),
                    PayoutDetails{s.text(5), s.text(6), s.text(7), s.text(8), s.text(9), s.text(10), ""}});
  }
  return rows;
}

SettleOutcome SqliteStore::settleWithdrawal(std::int64_t id, const std::string& action, const std::string& note,
                                            std::int64_t nowMs) {
  return write([&](Connection& c) {
    UserId userId = 0;
    Paise amount = 0;
    std::string status;
    {
      auto s = c.prepare("SELECT user_id, amount_paise, status FROM withdrawals WHERE id = ?");
      s.bind(id);
      if (!s.step()) return SettleOutcome::NotFound;
      userId = s.integer(0);
      amount = s.integer(1);
      status = s.text(2);
    }
    // Every action other than "pay" means refusal, so the caller has to check the word beforehand.
    const std::string wanted = action == "pay" ? "paid" : "refused";
    // Settling again in the same way is reported as a repeat and moves no money; asking for the
    // opposite of what was done is a conflict.
    if (status == wanted) return SettleOutcome::Repeated;
    if (status != "pending") return SettleOutcome::Conflict;
    const std::string text = std::to_string(id);
    c.prepare("UPDATE withdrawals SET status = ?, note = ?, settled = ? WHERE id = ?")
        .bind(wanted, note, nowMs, id)
        .run();
    if (wanted == "paid") {
      // The money left `win` with the hold, so this just removes it from `held`. Type "none" keeps
      // it out of the history, where the hold already appears as the debit.
      TxnSpec paid{userId,
                   "withdrawal_paid",
                   "none",
                   amount,
                   "",
                   "withdrawal:" + text,
                   "withdrawal:" + text + ":paid",
                   std::nullopt,
                   std::nullopt,
                   {{"held", -amount}},
                   nowMs};
      // The hold put this amount into `held`, so a shortfall means that wallet and withdrawals
      // disagree. The exception also undoes the status change above.
      if (!post(c, paid)) throw std::logic_error("held balance short of a pending withdrawal");
      insertMessage(c, userId, "Withdrawal paid", "₹" + formatPaise(amount) + " has been sent to your bank account.",
                    nowMs);
    } else {
      // Puts the amount back into `win`, so it can be withdrawn again.
      TxnSpec refund{userId,
                     "withdrawal_refund",
                     "credit",
                     amount,
                     "Withdrawal refused - refunded #" + text,
                     "withdrawal:" + text,
                     "withdrawal:" + text + ":refund",
                     std::nullopt,
                     std::nullopt,
                     {{"held", -amount}, {"win", amount}},
                     nowMs};
      if (!post(c, refund)) throw std::logic_error("held balance short of a pending withdrawal");
      insertMessage(c, userId, "Withdrawal refused", "₹" + formatPaise(amount) + " is back in your wallet. " + note,
                    nowMs);
    }
    return SettleOutcome::Done;
  });
}

// --- the table server's money ---

namespace {

// For game g7 and user 100001 the entry is entry:g7:100001. As keys are unique, a player has at
// most one entry, one payout and one refund in a game.
std::string gameKey(const char* what, const std::string& gameId, UserId userId) {
  return std::string(what) + ":" + gameId + ":" + std::to_string(userId);
}

// Sum of the amounts of one kind of transaction of a game.
Paise gameSum(Connection& c, const std::string& gameId, const char* kind) {
  // Covers all players of the game and gives 0 for one without such rows. `kind` is the column's
  // word, which can differ from the key's: "entry_fee" here, "entry" in gameKey().
  auto s = c.prepare("SELECT COALESCE(SUM(amount_paise), 0) FROM transactions WHERE game_ref = ? AND kind = ?");
  s.bind(gameId, kind);
  return s.step() ? s.integer(0) : 0;
}

// What an entry fee took from each balance, in draw order, and the variation it was for.
struct EntryDraw {
  // The order bonus, cash, win matches the one in which debitEntry() takes the fee, and
  // stakeReturnPostings() hands out leftover paise in it.
  std::array<Posting, 3> taken{{{"bonus", 0}, {"cash", 0}, {"win", 0}}};
  std::optional<int> variationId;
};

EntryDraw entryDraw(Connection& c, std::int64_t entryTxnId) {
  EntryDraw draw;
  {
    auto s = c.prepare("SELECT bucket, delta_paise FROM ledger_entries WHERE transaction_id = ?");
    s.bind(entryTxnId);
    while (s.step()) {
      const std::string bucket = s.text(0);
      for (auto& slot : draw.taken) {
        // An entry's deltas are negative, so subtracting turns them into positive amounts: -300 is
        // kept as 300.
        if (bucket == slot.bucket) slot.delta -= s.integer(1);
      }
    }
  }
  auto s = c.prepare("SELECT variation_id FROM transactions WHERE id = ?");
  s.bind(entryTxnId);
  if (s.step() && !s.isNull(0)) draw.variationId = static_cast<int>(s.integer(0));
  return draw;
}

// Credits `amount` (at most what the entry took) back to the balances the entry drew from, in
// the same proportions: each gets the whole paise of its share, and the paise left over go one
// each to the balances in draw order (bonus first), so the withdrawable share never rounds up.
std::vector<Posting> stakeReturnPostings(const EntryDraw& draw, Paise amount) {
  // Example: an entry took 100 from each bucket and 200 come back. Each share is 200 * 100 / 300 =
  // 66, which leaves 2 paise; bonus and cash get one each, giving 67, 67 and 66.
  Paise total = 0;
  for (const auto& slot : draw.taken) total += slot.delta;
  std::vector<Posting> postings;
  // A free entry took nothing, so there is nothing to return and no division by zero.
  if (total <= 0 || amount <= 0) return postings;
  Paise left = amount;
  for (const auto& slot : draw.taken) {
    // The product of two amounts of up to 10^11 paise needs more than 64 bits.
    const auto share = static_cast<Paise>(static_cast<__int128>(slot.delta) * amount / total);
    postings.push_back({slot.bucket, share});
    left -= share;
  }
  // One round is enough, since rounding down leaves fewer paise than there are rounded buckets.
  // The test keeps a bucket from getting back more than it gave.
  for (std::size_t i = 0; i < postings.size() && left > 0; ++i) {
    if (draw.taken[i].delta > postings[i].delta) {
      ++postings[i].delta;
      --left;
    }
  }
  return postings;
}

}  // namespace

MoneyOutcome SqliteStore::debitEntry(const std::string& gameId, UserId userId, Paise amount,
                                     std::optional<int> variationId, std::int64_t nowMs) {
  return write([&](Connection& c) {
    const std::string key = gameKey("entry", gameId, userId);
    // Comes before the balance check, so a repeat succeeds even if the money has been spent since,
    // and answers with the balance of that time. The same key with another amount is a conflict.
    if (auto kept = txnByKey(c, key)) {
      if (kept->amount != amount) return MoneyOutcome{MoneyError::Conflict, 0, 0};
      return MoneyOutcome{MoneyError::None, kept->id, kept->balanceAfter};
    }
    if (!userExists(c, userId)) return MoneyOutcome{MoneyError::UnknownPlayer, 0, 0};
    const Balances b = readBalances(c, userId);
    if (b.shown() < amount) return MoneyOutcome{MoneyError::InsufficientFunds, 0, b.shown()};
    // Bonus first, then cash, then winnings: the withdrawable money is used last.
    Paise left = amount;
    // With a fee of 1000, bonus 300, cash 500 and win 900, this takes 300, 500 and 200.
    const Paise fromBonus = std::min(left, b.bonus);
    left -= fromBonus;
    const Paise fromCash = std::min(left, b.cash);
    left -= fromCash;
    // A free game also gets its row, of type "none" and without ledger entries, because
    // creditPayout() and refundEntry() require an entry to exist.
    TxnSpec entry{userId,
                  "entry_fee",
                  amount > 0 ? "debit" : "none",
                  amount,
                  "Game entry fee",
                  "game:" + gameId,
                  key,
                  gameId,
                  variationId,
                  {{"bonus", -fromBonus}, {"cash", -fromCash}, {"win", -left}},
                  nowMs};
    const auto id = post(c, entry);
    if (!id) return MoneyOutcome{MoneyError::InsufficientFunds, 0, b.shown()};
    return MoneyOutcome{MoneyError::None, *id, b.shown() - amount};
  });
}

MoneyOutcome SqliteStore::creditPayout(const std::string& gameId, UserId userId, Paise amount, std::int64_t nowMs) {
  return write([&](Connection& c) {
    // A payout is the player's own stake coming back (keyed row) plus, above it, the winnings
    // (a second row). Only the winnings are withdrawable; the stake returns to the balances
    // the entry drew it from, so bonus or deposited money never turns into winnings unplayed.
    const std::string key = gameKey("payout", gameId, userId);
    const std::string winningsKey = key + ":win";
    if (auto kept = txnByKey(c, key)) {
      const auto winnings = txnByKey(c, winningsKey);
      // The first call may have written two rows, so the repeat is compared with their sum: stake
      // 1000 and winnings 800 match a payout of 1800. The balance comes from the row written last.
      if (kept->amount + (winnings ? winnings->amount : 0) != amount) return MoneyOutcome{MoneyError::Conflict, 0, 0};
      return MoneyOutcome{MoneyError::None, kept->id, winnings ? winnings->balanceAfter : kept->balanceAfter};
    }
    const auto entry = txnByKey(c, gameKey("entry", gameId, userId));
    if (!entry) return MoneyOutcome{MoneyError::NoEntry, 0, 0};
    // Payout and refund exclude each other; refundEntry() makes the opposite check.
    if (txnByKey(c, gameKey("refund", gameId, userId))) return MoneyOutcome{MoneyError::GameRefunded, 0, 0};
    // The game cannot pay out more than it holds. Two entries of 1000 make a pool of 2000; after
    // 1800 for one player, the other can receive at most 200.
    const Paise pool = gameSum(c, gameId, "entry_fee") - gameSum(c, gameId, "refund");
    const Paise paid = gameSum(c, gameId, "winnings") + gameSum(c, gameId, "stake_return");
    if (paid + amount > pool) return MoneyOutcome{MoneyError::PayoutExceedsPool, 0, 0};
    const EntryDraw draw = entryDraw(c, entry->id);
    // A payout of 1800 on an entry of 1000 splits into stake 1000 and winnings 800; a payout of
    // 400 is stake alone.
    const Paise stake = std::min(amount, entry->amount);
    // Written even for a payout of 0, so that a repeat is recognised and a later refund is turned
    // down.
    TxnSpec stakeBack{
        userId, "stake_return",   stake > 0 ? "credit" : "none",    stake, "Game stake returned", "game:" + gameId, key,
        gameId, draw.variationId, stakeReturnPostings(draw, stake), nowMs};
    const auto id = post(c, stakeBack);
    if (amount > stake) {
      TxnSpec winnings{userId,
                       "winnings",
                       "credit",
                       amount - stake,
                       "Game winnings",
                       "game:" + gameId,
                       winningsKey,
                       gameId,
                       draw.variationId,
                       {{"win", amount - stake}},
                       nowMs};
      post(c, winnings);
    }
    // Read again so that the balance includes both rows.
    return MoneyOutcome{MoneyError::None, *id, readBalances(c, userId).shown()};
  });
}

MoneyOutcome SqliteStore::refundEntry(const std::string& gameId, UserId userId, std::int64_t nowMs) {
  return write([&](Connection& c) {
    const std::string key = gameKey("refund", gameId, userId);
    // There is no amount to compare, since a refund always returns the whole entry.
    if (auto kept = txnByKey(c, key)) return MoneyOutcome{MoneyError::None, kept->id, kept->balanceAfter};
    const auto entry = txnByKey(c, gameKey("entry", gameId, userId));
    if (!entry) return MoneyOutcome{MoneyError::NoEntry, 0, 0};
    if (txnByKey(c, gameKey("payout", gameId, userId))) return MoneyOutcome{MoneyError::AlreadyPaid, 0, 0};
    // Payouts of other players may have been drawn from this entry: the refund may not leave
    // the game paying out more than it keeps of its entry fees.
    const Paise kept = gameSum(c, gameId, "entry_fee") - gameSum(c, gameId, "refund") - entry->amount;
    // Three entries of 1000 with 1800 paid to one player: the first refund leaves 2000 and passes,
    // while a second would leave 1000 and is refused.
    if (gameSum(c, gameId, "winnings") + gameSum(c, gameId, "stake_return") > kept)
      return MoneyOutcome{MoneyError::AlreadyPaid, 0, 0};
    const EntryDraw draw = entryDraw(c, entry->id);
    // As the whole fee comes back, each bucket receives exactly what it gave.
    TxnSpec refund{userId,
                   "refund",
                   entry->amount > 0 ? "credit" : "none",
                   entry->amount,
                   "Game refund",
                   "game:" + gameId,
                   key,
                   gameId,
                   draw.variationId,
                   stakeReturnPostings(draw, entry->amount),
                   nowMs};
    const auto id = post(c, refund);
    return MoneyOutcome{MoneyError::None, *id, readBalances(c, userId).shown()};
  });
}

// Stores a game's report and moves no money. The same report sent again, recognised by its hash,
// succeeds without a change; a different one for the same game is a conflict.
MoneyError SqliteStore::recordResult(const GameResult& r, std::int64_t nowMs) {
  return write([&](Connection& c) {
    {
      auto s = c.prepare("SELECT body_hash FROM game_results WHERE game_id = ?");
      s.bind(r.gameId);
      if (s.step()) return s.text(0) == r.bodyHash ? MoneyError::None : MoneyError::Conflict;
    }
    std::int64_t variationId = 0;
    {
      // The reported game type is a variation's hidden name: in the seed, 'pool_101' is variation
      // 21.
      auto s = c.prepare("SELECT id FROM variations WHERE hidden_name = ?");
      s.bind(r.gameType);
      if (!s.step()) return MoneyError::UnknownGameType;
      variationId = s.integer(0);
    }
    // All players are checked before the first insert, because returning an error from here
    // commits whatever has been written.
    for (const auto& p : r.players) {
      if (!userExists(c, p.userId)) return MoneyError::UnknownPlayer;
    }
    c.prepare(
         "INSERT INTO game_results(game_id, table_id, game_type, variation_id, body_hash, created) "
         "VALUES (?,?,?,?,?,?)")
        .bind(r.gameId, r.tableId, r.gameType, variationId, r.bodyHash, nowMs)
        .run();
    for (const auto& p : r.players) {
      // If a report names a player twice, the first line counts.
      c.prepare(
           "INSERT INTO game_result_players(game_id, user_id, points, position, won, amount_paise) "
           "VALUES (?,?,?,?,?,?) ON CONFLICT(game_id, user_id) DO NOTHING")
          .bind(r.gameId, p.userId, p.points, p.position, p.won, p.amount)
          .run();
    }
    // Labels the game's money rows with the reported variation, including those booked without
    // one, so that transactions() can filter them by game.
    c.prepare("UPDATE transactions SET variation_id = ? WHERE game_ref = ?").bind(variationId, r.gameId).run();
    return MoneyError::None;
  });
}

std::vector<StatsRow> SqliteStore::stats(UserId id) {
  auto c = lease();
  // Earnings of a game the player paid into are what the ledger credited as winnings (the
  // payout above the player's own stake), whatever amount the result report carries; the
  // reported amount counts only for games without an entry.
  auto s = c->prepare(
      "WITH earned AS (SELECT r.variation_id, p.won, CASE WHEN NOT p.won THEN 0 "
      "WHEN EXISTS (SELECT 1 FROM transactions t WHERE t.game_ref = p.game_id AND t.user_id = p.user_id "
      "AND t.kind = 'entry_fee') THEN (SELECT COALESCE(SUM(t.amount_paise), 0) FROM transactions t "
      "WHERE t.game_ref = p.game_id AND t.user_id = p.user_id AND t.kind = 'winnings') "
      "ELSE p.amount_paise END AS paise "
      "FROM game_result_players p JOIN game_results r ON r.game_id = p.game_id WHERE p.user_id = ?) "
      "SELECT v.game_id, COUNT(*), SUM(e.won), COALESCE(SUM(CASE WHEN e.won THEN e.paise END), 0), "
      "COALESCE(MAX(CASE WHEN e.won THEN e.paise END), 0) "
      "FROM earned e JOIN variations v ON v.id = e.variation_id GROUP BY v.game_id ORDER BY v.game_id");
  s.bind(id);
  // Row 0 is the total over all games and is filled while the others are read. A player without
  // results gets this row alone.
  std::vector<StatsRow> rows(1);
  while (s.step()) {
    StatsRow row{static_cast<int>(s.integer(0)), static_cast<int>(s.integer(1)), static_cast<int>(s.integer(2)),
                 s.integer(3), s.integer(4)};
    rows[0].gamesPlayed += row.gamesPlayed;
    rows[0].gamesWon += row.gamesWon;
    rows[0].totalEarnings += row.totalEarnings;
    // The best single win is a maximum, unlike the sums above: games with 500 and 800 give 800.
    rows[0].highestEarnings = std::max(rows[0].highestEarnings, row.highestEarnings);
    rows.push_back(row);
  }
  return rows;
}

// --- inbox and queries ---

std::int64_t SqliteStore::addMessage(std::optional<UserId> to, const std::string& title, const std::string& description,
                                     std::int64_t nowMs) {
  return write([&](Connection& c) {
    insertMessage(c, to, title, description, nowMs);
    return c.lastInsertId();
  });
}

std::vector<MessageRow> SqliteStore::messages(UserId id, PageRequest page) {
  // Read and deleted marks are kept per user in message_states, because one message can be
  // addressed to everyone. No row there means unread and not deleted.
  auto c = lease();
  auto s = c->prepare(
      "SELECT m.id, m.title, m.description, COALESCE(st.is_read, 0) FROM messages m "
      "LEFT JOIN message_states st ON st.message_id = m.id AND st.user_id = ?1 "
      "WHERE (m.user_id IS NULL OR m.user_id = ?1) AND COALESCE(st.deleted, 0) = 0 AND (?2 = 0 OR m.id < ?2) "
      "ORDER BY m.id DESC LIMIT ?3");
  s.bind(id, page.cap, page.limit);
  std::vector<MessageRow> rows;
  while (s.step()) rows.push_back({s.integer(0), s.text(1), s.text(2), s.integer(3) == 0});
  return rows;
}

int SqliteStore::unreadMessages(UserId id) {
  auto c = lease();
  // The visibility conditions repeat those in messages(); if they drifted apart, the count would
  // no longer fit the list.
  auto s = c->prepare(
      "SELECT COUNT(*) FROM messages m LEFT JOIN message_states st ON st.message_id = m.id AND st.user_id = ?1 "
      "WHERE (m.user_id IS NULL OR m.user_id = ?1) AND COALESCE(st.deleted, 0) = 0 AND COALESCE(st.is_read, 0) = 0");
  s.bind(id);
  return s.step() ? static_cast<int>(s.integer(0)) : 0;
}

namespace {

// Whether the message was ever visible to the user (deleted or not).
bool messageOf(Connection& c, UserId id, std::int64_t messageId) {
  auto s = c.prepare("SELECT 1 FROM messages WHERE id = ? AND (user_id IS NULL OR user_id = ?)");
  s.bind(messageId, id);
  return s.step();
}

bool messageDeleted(Connection& c, UserId id, std::int64_t messageId) {
  auto s = c.prepare("SELECT deleted FROM message_states WHERE user_id = ? AND message_id = ?");
  s.bind(id, messageId);
  return s.step() && s.integer(0) != 0;
}

}  // namespace

bool SqliteStore::markMessageRead(UserId id, std::int64_t messageId) {
  return write([&](Connection& c) {
    // A message the user has deleted counts as missing, while marking a read one again succeeds.
    if (!messageOf(c, id, messageId) || messageDeleted(c, id, messageId)) return false;
    c.prepare(
         "INSERT INTO message_states(user_id, message_id, is_read) VALUES (?,?,1) "
         "ON CONFLICT(user_id, message_id) DO UPDATE SET is_read = 1")
        .bind(id, messageId)
        .run();
    return true;
  });
}

bool SqliteStore::deleteMessage(UserId id, std::int64_t messageId) {
  return write([&](Connection& c) {
    // Sets a mark for this user and keeps the message itself, which others may still see. Deleting
    // twice succeeds, since messageOf() ignores the mark.
    if (!messageOf(c, id, messageId)) return false;
    c.prepare(
         "INSERT INTO message_states(user_id, message_id, deleted) VALUES (?,?,1) "
         "ON CONFLICT(user_id, message_id) DO UPDATE SET deleted = 1")
        .bind(id, messageId)
        .run();
    return true;
  });
}

std::vector<QueryRow> SqliteStore::queries(UserId id, PageRequest page) {
  auto c = lease();
  auto s = c->prepare(
      "SELECT id, created, updated, title, description, status FROM queries WHERE user_id = ?1 "
      "AND (?2 = 0 OR id < ?2) ORDER BY id DESC LIMIT ?3");
  s.bind(id, page.cap, page.limit);
  std::vector<QueryRow> rows;
  while (s.step()) rows.push_back({s.integer(0), s.integer(1), s.integer(2), id, s.text(3), s.text(4), s.text(5)});
  return rows;
}

bool SqliteStore::createQuery(UserId id, const std::string& title, const std::string& description, std::int64_t nowMs,
                              int maxPerDay) {
  return write([&](Connection& c) {
    auto s = c.prepare("SELECT COUNT(*) FROM queries WHERE user_id = ? AND created > ?");
    // The limit covers the last 24 hours and not a calendar day: with maxPerDay 3, a fourth query
    // waits until the oldest of the three is a day old.
    s.bind(id, nowMs - kDayMs);
    if (s.step() && s.integer(0) >= maxPerDay) return false;
    c.prepare(
         "INSERT INTO queries(user_id, title, description, status, created, updated) "
         "VALUES (?,?,?,'Pending',?,?)")
        .bind(id, title, description, nowMs, nowMs)
        .run();
    return true;
  });
}

// The schema sets no list of allowed words for this status, so the text is stored as given.
// Returns false for an unknown id.
bool SqliteStore::setQueryStatus(std::int64_t queryId, const std::string& status, std::int64_t nowMs) {
  return write([&](Connection& c) {
    c.prepare("UPDATE queries SET status = ?, updated = ? WHERE id = ?").bind(status, nowMs, queryId).run();
    return c.changes() > 0;
  });
}

// --- catalogue, offers, version ---

APIClasses::GetGameDetails_Output SqliteStore::catalogue() {
  APIClasses::GetGameDetails_Output out;
  auto c = lease();
  // One read transaction gives all the SELECTs below the same snapshot. Without it, an edit in
  // between could mix old games with new rooms.
  c->exec("BEGIN");
  try {
    {
      auto s = c->prepare("SELECT id, name FROM categories WHERE active = 1 ORDER BY sort, id");
      while (s.step()) out.categories.push_back({static_cast<int>(s.integer(0)), s.text(1)});
    }
    {
      auto s = c->prepare("SELECT id, name, android_url, ios_url FROM bundles WHERE active = 1 ORDER BY sort, id");
      while (s.step()) out.bundles.push_back({static_cast<int>(s.integer(0)), s.text(1), s.text(2), s.text(3)});
    }
    {
      auto s = c->prepare(
          "SELECT id, hidden_name, display_name, bundle_id, category_ids, keywords FROM games WHERE active = 1 "
          "ORDER BY sort, id");
      while (s.step()) {
        APIClasses::GetGameDetails_Game game;
        game.id = static_cast<int>(s.integer(0));
        game.hiddenName = s.text(1);
        game.displayName = s.text(2);
        game.bundleId = static_cast<int>(s.integer(3));
        game.categoryId = fromStoredJson<std::vector<int>>(s.text(4));
        game.keywords = fromStoredJson<std::vector<std::string>>(s.text(5));
        out.games.push_back(std::move(game));
      }
    }
    std::map<int, APIClasses::GetGameDetails_Variation*> byId;
    for (auto& game : out.games) {
      auto s = c->prepare(
          "SELECT id, hidden_name, display_name, category_ids, keywords FROM variations WHERE game_id = ? "
          "AND active = 1 ORDER BY sort, id");
      s.bind(game.id);
      while (s.step()) {
        APIClasses::GetGameDetails_Variation variation;
        variation.id = static_cast<int>(s.integer(0));
        variation.hiddenName = s.text(1);
        variation.displayName = s.text(2);
        variation.categoryId = fromStoredJson<std::vector<int>>(s.text(3));
        variation.keywords = fromStoredJson<std::vector<std::string>>(s.text(4));
        game.variations.push_back(std::move(variation));
      }
      // The addresses are taken once the vector has stopped growing, since push_back may move its
      // elements. out.games is complete by then as well.
      for (auto& variation : game.variations) byId[variation.id] = &variation;
    }
    for (auto& [id, variation] : byId) {
      {
        auto s = c->prepare(
            "SELECT id, hidden_name, display_name, is_visible, is_play_info, dimension, value FROM room_parameters "
            "WHERE variation_id = ? ORDER BY id");
        s.bind(id);
        while (s.step()) {
          variation->roomParameters.push_back({static_cast<int>(s.integer(0)), s.text(1), s.text(2), s.integer(3) != 0,
                                               s.integer(4) != 0, static_cast<int>(s.integer(5)), s.text(6)});
        }
      }
      // A room's values line up by position with the parameters read above in id order.
      auto s = c->prepare("SELECT id, data FROM rooms WHERE variation_id = ? AND active = 1 ORDER BY sort, id");
      s.bind(id);
      while (s.step())
        variation->rooms.push_back(
            {static_cast<int>(s.integer(0)), fromStoredJson<std::vector<std::string>>(s.text(1))});
    }
    c->exec("COMMIT");
  } catch (...) {
    // There are no changes to undo, but the transaction has to end before the connection returns
    // to the pool.
    c->exec("ROLLBACK");
    throw;
  }
  return out;
}

APIClasses::GetOfferDetails_Output SqliteStore::offers() {
  auto c = lease();
  auto s = c->prepare("SELECT body FROM documents WHERE name = 'offers'");
  // A missing document gives an empty answer, whereas one that does not parse throws.
  if (!s.step()) return {};
  return fromStoredJson<APIClasses::GetOfferDetails_Output>(s.text(0));
}

std::optional<VersionRow> SqliteStore::latestVersion() {
  auto c = lease();
  // The latest is the row added last, not the highest version text: 0.9.0 added after 0.10.0 wins.
  auto s =
      c->prepare("SELECT version, url, server_ip, server_port, wait_time FROM app_versions ORDER BY id DESC LIMIT 1");
  if (!s.step()) return std::nullopt;
  return VersionRow{s.text(0), s.text(1), s.text(2), static_cast<int>(s.integer(3)), s.real(4)};
}

int SqliteStore::sweep(std::int64_t nowMs, std::int64_t guestIdleMs) {
  return write([&](Connection& c) {
    c.prepare("UPDATE orders SET status = 'expired' WHERE status = 'created' AND expires <= ?").bind(nowMs).run();
    // Removes guests created before the cut-off with no session used since. Guests with
    // transactions, results or queries stay, because those rows refer to the user without CASCADE
    // and would make the whole DELETE fail. Sessions and messages go with the guest.
    c.prepare(
         "DELETE FROM users WHERE is_guest = 1 AND created < ?1 "
         "AND NOT EXISTS (SELECT 1 FROM sessions s WHERE s.user_id = users.id AND s.last_used >= ?1) "
         "AND NOT EXISTS (SELECT 1 FROM transactions t WHERE t.user_id = users.id) "
         "AND NOT EXISTS (SELECT 1 FROM game_result_players p WHERE p.user_id = users.id) "
         "AND NOT EXISTS (SELECT 1 FROM queries q WHERE q.user_id = users.id)")
        .bind(nowMs - guestIdleMs)
        .run();
    // Counts the deleted guests alone: neither the orders expired above nor the rows removed by
    // CASCADE are included.
    return c.changes();
  });
}

// Joins several store calls of this thread into one transaction with one commit. Each write()
// inside becomes a savepoint, so a failed call that `body` catches undoes just itself, while an
// exception leaving `body` undoes them all. Plain reads inside still lease another connection and
// do not see the batch's changes before the commit.
void SqliteStore::runBatch(const std::function<void()>& body) {
  std::lock_guard guard(writeLock_);
  auto c = lease();
  c->prepare("BEGIN IMMEDIATE").run();
  // Set before the thread id, since write() tests the id and then uses the pointer.
  batchConnection_ = &*c;
  batchThread_ = std::this_thread::get_id();
  // Clears the marks while writeLock_ is still held. Otherwise a later write() on this thread
  // would use a connection that has gone back to the pool.
  const auto finish = [&] {
    batchThread_ = std::thread::id();
    batchConnection_ = nullptr;
  };
  try {
    body();
    c->prepare("COMMIT").run();
  } catch (...) {
    finish();
    c->exec("ROLLBACK");
    throw;
  }
  finish();
}

// Compares the balance cache with the ledger and reports without repairing: cash entries of +1000
// and -400 need a cached 600. The full join also finds a balance without entries and entries
// without a balance, with the missing side taken as 0.
std::vector<UserId> SqliteStore::balanceMismatches() {
  auto c = lease();
  auto s = c->prepare(
      "SELECT DISTINCT user_id FROM ("
      "  SELECT user_id, bucket, SUM(delta_paise) AS total FROM ledger_entries GROUP BY user_id, bucket) l "
      "FULL OUTER JOIN balances b USING (user_id, bucket) WHERE COALESCE(l.total, 0) <> COALESCE(b.paise, 0)");
  std::vector<UserId> users;
  while (s.step()) users.push_back(s.integer(0));
  return users;
}

}  // namespace tp::backend
