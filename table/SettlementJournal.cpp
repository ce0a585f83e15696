/*
 * Keeps entry fees and money calls in three SQLite tables: entries, settled and calls.
 * recordEntry() notes a fee, commitSettlement() stores a game's calls and closes the game
 * together, and markDone() ticks off a call by its id. After a restart, pending() gives the calls
 * to send again and unsettledEntries() the fees of games that were never closed. SQLite failures
 * in running a statement surface as std::runtime_error.
 */
#include "table/SettlementJournal.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>

namespace tp::table {
namespace {

// One prepared statement, finalized on scope exit.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("settlement journal: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Parameters count from 1, while the columns read by text() and integer() count from 0.
  // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
  Statement& bind(int index, const std::string& text) {
    sqlite3_bind_text(statement_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
  }
  // True means a row is ready to read, false that the statement has finished; an INSERT or UPDATE
  // therefore returns false on success.
  bool step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("settlement journal: ") + sqlite3_errmsg(db_));
    return false;
  }
  std::string text(int column) const {
    const auto* value = sqlite3_column_text(statement_, column);
    return value != nullptr ? reinterpret_cast<const char*>(value) : "";
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

SettlementJournal::SettlementJournal(const std::string& path) : path_(path) {
  // A new file is owner-only from the moment it exists. The mask belongs to the whole process, so
  // it is put back right after the open.
  const mode_t previous = ::umask(077);
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  ::umask(previous);
  if (rc != SQLITE_OK) {
    // SQLite can return a handle even when the open fails: the message is read from it first, then
    // it is closed.
    const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("settlement journal " + path + " cannot be opened: " + why);
  }
  ::chmod(path.c_str(), 0600);
  exec("PRAGMA journal_mode=WAL");
  // In WAL mode FULL syncs the log at each commit, which is what lets recordEntry() and
  // commitSettlement() promise their data is on the disk.
  exec("PRAGMA synchronous=FULL");
  exec(
      "CREATE TABLE IF NOT EXISTS entries(gameId TEXT NOT NULL, userId TEXT NOT NULL, paise INTEGER NOT NULL,"
      " PRIMARY KEY(gameId, userId))");
  exec("CREATE TABLE IF NOT EXISTS settled(gameId TEXT PRIMARY KEY)");
  exec(
      "CREATE TABLE IF NOT EXISTS calls(id INTEGER PRIMARY KEY AUTOINCREMENT, gameId TEXT NOT NULL,"
      " kind TEXT NOT NULL, userId TEXT NOT NULL, path TEXT NOT NULL, body TEXT NOT NULL, done INTEGER NOT NULL)");
}

SettlementJournal::~SettlementJournal() { sqlite3_close(db_); }

void SettlementJournal::exec(const char* sql) const {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    // The message is copied before SQLite's buffer is freed, as the exception needs it afterwards.
    const std::string why = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("settlement journal " + path_ + ": " + why);
  }
}

// A second entry for the same game and user is ignored without an error: 500 paise followed by 700
// leaves 500.
void SettlementJournal::recordEntry(const JournalEntry& entry) {
  Statement(db_, "INSERT OR IGNORE INTO entries(gameId, userId, paise) VALUES(?, ?, ?)")
      .bind(1, entry.gameId)
      .bind(2, entry.userId)
      .bind(3, entry.paise)
      .step();
}

// Call it once per game: a repeat leaves the settled row as it is but adds the calls again. An
// empty list still closes the game.
void SettlementJournal::commitSettlement(const std::string& gameId, const std::vector<JournalCall>& calls) {
  // IMMEDIATE takes the write lock now, so a lock conflict shows before the first insert.
  exec("BEGIN IMMEDIATE");
  try {
    for (const JournalCall& call : calls) {
      // The id in `call` is not used; the database assigns one, and pending() returns it for
      // markDone().
      Statement(db_, "INSERT INTO calls(gameId, kind, userId, path, body, done) VALUES(?, ?, ?, ?, ?, 0)")
          .bind(1, call.gameId)
          .bind(2, call.kind)
          .bind(3, call.userId)
          .bind(4, call.path)
          .bind(5, call.body)
          .step();
    }
    Statement(db_, "INSERT OR IGNORE INTO settled(gameId) VALUES(?)").bind(1, gameId).step();
    exec("COMMIT");
  } catch (...) {
    // Without the rollback the connection would stay inside the transaction and the next BEGIN
    // would fail.
    exec("ROLLBACK");
    throw;
  }
}

void SettlementJournal::markDone(std::int64_t callId) {
  // An acknowledgement needs no sync of its own (the next synced commit carries it, and a
  // crash of the process keeps it): one lost to a power cut only sends again a call the back
  // end has taken, with the same body, which it answers as done. So the rooms' thread waits
  // for the disk only where money is at stake before the call leaves.
  exec("PRAGMA synchronous=NORMAL");
  try {
    Statement(db_, "UPDATE calls SET done = 1 WHERE id = ?").bind(1, callId).step();
  } catch (...) {
    // FULL must return on the failing path too, or later entries and settlements would commit
    // without a sync.
    exec("PRAGMA synchronous=FULL");
    throw;
  }
  exec("PRAGMA synchronous=FULL");
}

// Ids grow with each insert, so sorting by them gives the order of writing, across games as well.
std::vector<JournalCall> SettlementJournal::pending() const {
  Statement query(db_, "SELECT id, gameId, kind, userId, path, body FROM calls WHERE done = 0 ORDER BY id");
  std::vector<JournalCall> calls;
  while (query.step()) {
    calls.push_back({query.integer(0), query.text(1), query.text(2), query.text(3), query.text(4), query.text(5)});
  }
  return calls;
}

// If G1 is settled and G2 is not, only G2's entries come back, one per user. A game still in play
// is listed too, so the result means refunds only before new deals start.
std::vector<JournalEntry> SettlementJournal::unsettledEntries() const {
  Statement query(db_,
                  "SELECT gameId, userId, paise FROM entries WHERE gameId NOT IN (SELECT gameId FROM settled) "
                  "ORDER BY rowid");
  std::vector<JournalEntry> entries;
  while (query.step()) entries.push_back({query.text(0), query.text(1), query.integer(2)});
  return entries;
}

}  // namespace tp::table
