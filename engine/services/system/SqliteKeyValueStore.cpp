/*
 * Keeps key-value pairs in one SQLite table, with changes held in memory until flush(). Setters
 * and deletes only record a pending change; reads go through current(), which asks the pending
 * changes first and the table second. flush() writes the changes in one transaction, so the table
 * gets either all of them or none. The constructor prepares statements that later calls reuse, so
 * each use must reset them and clear their bindings.
 */
#include "engine/services/system/SqliteKeyValueStore.hpp"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tp::engine {
namespace {

// The value column has no declared type, so SQLite keeps integers and text as they were bound: the
// text "12" stays text, and getInt() on it gives the fallback.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value NOT NULL) WITHOUT ROWID";

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw std::runtime_error("Cannot open the key-value store " + path + ": " + reason);
}

// Creates the folder (owner-only when new) and the file with mode 0600 before SQLite opens it,
// and narrows an existing file to 0600; SQLite gives its journal the file's mode.
void prepareFile(const std::string& path) {
  const std::filesystem::path file(path);
  const auto folder = file.parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) fail(path, "cannot create its folder: " + ec.message());
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
  if (fd < 0) fail(path, std::strerror(errno));
  const int changed = ::fchmod(fd, S_IRUSR | S_IWUSR);
  // Saved before close(), which may change errno.
  const int error = errno;
  ::close(fd);
  if (changed != 0) fail(path, std::strerror(error));
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

}  // namespace

SqliteKeyValueStore::SqliteKeyValueStore(std::string path) : path_(std::move(path)) {
  prepareFile(path_);
  // No create flag: prepareFile() has already made the file, and SQLite takes an empty file as a
  // new database.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW;
  if (sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // Copied before close(), since the message belongs to the connection. The destructor does not
    // run when a constructor throws, so the connection is closed here.
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    close();
    fail(path_, reason);
  }
  sqlite3_busy_timeout(db_, 2000);
  // SQLite reads the file only when a statement needs it, so a file that is not a database fails
  // here and not at opening.
  const bool ready =
      exec(db_, "PRAGMA journal_mode=DELETE") && exec(db_, "PRAGMA synchronous=FULL") && exec(db_, kSchema) &&
      sqlite3_prepare_v2(db_, "SELECT value FROM entries WHERE key = ?1", -1, &select_, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO entries (key, value) VALUES (?1, ?2)", -1, &upsert_, nullptr) ==
          SQLITE_OK &&
      sqlite3_prepare_v2(db_, "DELETE FROM entries WHERE key = ?1", -1, &remove_, nullptr) == SQLITE_OK;
  if (!ready) {
    const std::string reason = sqlite3_errmsg(db_);
    close();
    fail(path_, reason);
  }
}

std::unique_ptr<SqliteKeyValueStore> SqliteKeyValueStore::openOrReplace(const std::string& path) {
  try {
    return std::make_unique<SqliteKeyValueStore>(path);
  } catch (const std::runtime_error& error) {
    std::error_code ec;
    // With no regular file to move aside, as when the folder cannot be made, the first error goes
    // on to the caller.
    if (!std::filesystem::is_regular_file(path, ec)) throw;
    const std::string aside = path + ".unreadable";
    std::filesystem::rename(path, aside, ec);
    if (ec) throw;
    spdlog::warn("Key-value store {} was unreadable ({}); moved it to {} and started a new one", path, error.what(),
                 aside);
    return std::make_unique<SqliteKeyValueStore>(path);
  }
}

SqliteKeyValueStore::~SqliteKeyValueStore() {
  flush();
  close();
}

// Statements go first, as sqlite3_close() refuses a connection that still has some. SQLite ignores
// null pointers here, so a constructor that failed midway can call this too.
void SqliteKeyValueStore::close() {
  sqlite3_finalize(select_);
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
  select_ = upsert_ = remove_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
}

bool SqliteKeyValueStore::readStored(std::string_view key, detail::KeyValue& out) const {
  bindText(select_, 1, key);
  bool found = false;
  if (sqlite3_step(select_) == SQLITE_ROW) {
    found = true;
    if (sqlite3_column_type(select_, 0) == SQLITE_INTEGER) {
      out = static_cast<std::int64_t>(sqlite3_column_int64(select_, 0));
    } else {
      // The pointer lasts only until the reset below, so the text is copied; the byte count keeps
      // zero bytes inside it.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 0));
      out = std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select_, 0)));
    }
  }
  sqlite3_reset(select_);
  sqlite3_clear_bindings(select_);
  return found;
}

// Gives false for a key whose deletion is still pending, even while the table holds it; after a
// pending wipe the table is not asked at all.
bool SqliteKeyValueStore::current(std::string_view key, detail::KeyValue& out) const {
  if (const auto* change = pending_.find(key)) {
    if (!change->has_value()) return false;
    out = **change;
    return true;
  }
  return !pending_.wipesAll() && readStored(key, out);
}

std::string SqliteKeyValueStore::getString(std::string_view key, std::string_view fallback) const {
  detail::KeyValue value;
  if (current(key, value)) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
  }
  return std::string(fallback);
}

std::int64_t SqliteKeyValueStore::getInt(std::string_view key, std::int64_t fallback) const {
  detail::KeyValue value;
  if (current(key, value)) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  }
  return fallback;
}

bool SqliteKeyValueStore::hasKey(std::string_view key) const {
  detail::KeyValue value;
  return current(key, value);
}

void SqliteKeyValueStore::setString(std::string_view key, std::string_view value) {
  pending_.set(key, std::string(value));
}

void SqliteKeyValueStore::setInt(std::string_view key, std::int64_t value) { pending_.set(key, value); }

void SqliteKeyValueStore::deleteKey(std::string_view key) { pending_.erase(key); }

void SqliteKeyValueStore::DeleteAll() { pending_.eraseAll(); }

bool SqliteKeyValueStore::writePending() {
  // The wipe precedes the single changes, so values recorded beside it survive.
  if (pending_.wipesAll() && !exec(db_, "DELETE FROM entries")) return false;
  for (const auto& [key, change] : pending_.changes()) {
    sqlite3_stmt* statement = change ? upsert_ : remove_;
    bindText(statement, 1, key);
    if (change) {
      if (const auto* text = std::get_if<std::string>(&*change)) {
        bindText(statement, 2, *text);
      } else {
        sqlite3_bind_int64(statement, 2, std::get<std::int64_t>(*change));
      }
    }
    const int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (result != SQLITE_DONE) return false;
  }
  return true;
}

bool SqliteKeyValueStore::flush() {
  if (!db_ || pending_.empty()) return true;
  // IMMEDIATE takes the write lock at the start, so a clash with another writer shows before
  // anything is written. The pending changes are cleared only after COMMIT, so a failed flush can
  // be tried again.
  if (exec(db_, "BEGIN IMMEDIATE") && writePending() && exec(db_, "COMMIT")) {
    pending_.clear();
    return true;
  }
  // Logged before the ROLLBACK, which would replace the error message.
  spdlog::warn("Key-value store {}: flush failed: {}", path_, sqlite3_errmsg(db_));
  exec(db_, "ROLLBACK");
  return false;
}

}  // namespace tp::engine
