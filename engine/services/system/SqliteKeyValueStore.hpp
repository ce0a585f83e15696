#pragma once

#include "engine/services/KeyValueStore.hpp"
#include "engine/services/detail/KeyValueChanges.hpp"

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace tp::engine {

// The key-value store on disk: one SQLite file, readable and writable by its owner only (it
// holds the session token). Changes wait in memory; flush() writes them in one transaction, so
// a crash or a kill leaves every key at its last flushed value. Pending changes are flushed when
// the store is destroyed.
// Thread safety: main thread only.
class SqliteKeyValueStore final : public KeyValueStore {
 public:
  // Opens or creates the file (and its folder, owner-only). Throws std::runtime_error with the
  // path and SQLite's reason when the file cannot be opened or is not a store.
  explicit SqliteKeyValueStore(std::string path);
  // Opens the store at `path`; a file that exists but cannot be read as a store is moved
  // aside to `path` + ".unreadable" (with a log line) and a fresh store is made in its place.
  // Throws only when the fresh store cannot be made either.
  static std::unique_ptr<SqliteKeyValueStore> openOrReplace(const std::string& path);
  ~SqliteKeyValueStore() override;
  SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
  SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

  [[nodiscard]] std::string getString(std::string_view key, std::string_view fallback = {}) const override;
  [[nodiscard]] std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const override;
  [[nodiscard]] bool hasKey(std::string_view key) const override;

  void setString(std::string_view key, std::string_view value) override;
  void setInt(std::string_view key, std::int64_t value) override;
  void deleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool flush() override;

  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  // Reads the stored value of `key` into `out`; false when there is none.
  bool readStored(std::string_view key, detail::KeyValue& out) const;
  // The value a read sees: the pending change, else the stored one.
  bool current(std::string_view key, detail::KeyValue& out) const;
  bool writePending();
  void close();

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  detail::KeyValueChanges pending_;
};

}  // namespace tp::engine
