/*
 * Wraps SQLite's C API so that failures surface as Error exceptions carrying the result code. A
 * Connection compiles each SQL text once and keeps it; prepare lends it out as a Statement, which
 * is bound, stepped and read, then reset on destruction for the next use. Statements must
 * therefore be gone before their Connection.
 */
#include "backend/storage/detail/Sqlite.hpp"

namespace tp::backend::sqlite {

namespace {

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw Error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
}

}  // namespace

// NOMUTEX drops SQLite's own locking, so two threads must not use one connection at the same time.
Connection::Connection(const std::string& path) {
  const int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // Copied before the close, which frees the handle that owns the message; a failed open can
    // still leave a handle to close.
    const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    sqlite3_close(db_);
    throw Error("cannot open the database: " + why, rc);
  }
  sqlite3_busy_timeout(db_, 10000);
  // Errors then carry the precise code, such as SQLITE_CONSTRAINT_UNIQUE instead of plain
  // SQLITE_CONSTRAINT.
  sqlite3_extended_result_codes(db_, 1);
}

Connection::~Connection() {
  // sqlite3_close refuses with SQLITE_BUSY while prepared statements remain.
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close(db_);
}

void Connection::exec(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error("database statement failed: " + why, rc);
  }
}

// Two live Statements for the same SQL would share one cursor and its bindings, so finish one
// before preparing it again.
Statement Connection::prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr), db_, "prepare");
    it = statements_.emplace(sql, statement).first;
  }
  return Statement(it->second);
}

Statement::~Statement() {
  if (statement_) {
    // An unfinished SELECT would otherwise keep its read transaction open.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
}

bool Statement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw Error(std::string("database step failed: ") + sqlite3_errmsg(sqlite3_db_handle(statement_)), rc);
}

void Statement::run() {
  while (step()) {}
}

std::string Statement::text(int column) const {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  // NULL reads as "", and the byte count keeps embedded zero bytes.
  return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

void Statement::bindOne(int index, std::int64_t value) {
  check(sqlite3_bind_int64(statement_, index, value), sqlite3_db_handle(statement_), "bind");
}

void Statement::bindOne(int index, double value) {
  check(sqlite3_bind_double(statement_, index, value), sqlite3_db_handle(statement_), "bind");
}

void Statement::bindOne(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before step.
  check(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
        sqlite3_db_handle(statement_), "bind");
}

void Statement::bindOne(int index, std::nullopt_t) {
  check(sqlite3_bind_null(statement_, index), sqlite3_db_handle(statement_), "bind");
}

}  // namespace tp::backend::sqlite
