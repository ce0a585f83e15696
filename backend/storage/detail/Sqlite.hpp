#pragma once
// A thin layer over the SQLite C interface for SqliteStore: one connection with its cache of
// prepared statements, and a statement handle that binds, steps and reads columns. Values
// are only ever bound, never written into SQL text.
// Thread safety: a Connection and its statements belong to one thread at a time.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tp::backend::sqlite {

// A failed SQLite call; the text names the call, never a bound value.
class Error : public std::runtime_error {
 public:
  Error(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
  [[nodiscard]] int code() const { return code_; }

 private:
  int code_;
};

class Statement;

class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;  // owns the database handle
  Connection& operator=(const Connection&) = delete;

  // Runs SQL text written in this program (migrations, pragmas, BEGIN/COMMIT).
  void exec(const char* sql);
  // The cached prepared form of `sql` (a literal of this program), reset and unbound.
  [[nodiscard]] Statement prepare(const char* sql);
  [[nodiscard]] std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  [[nodiscard]] int changes() const { return sqlite3_changes(db_); }

 private:
  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
};

// A prepared statement in use; reset when it goes.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  ~Statement();
  Statement(Statement&& other) noexcept : statement_(other.statement_) { other.statement_ = nullptr; }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Binds the values in order (from parameter 1) and returns *this.
  template <class... Values>
  Statement& bind(const Values&... values) {
    int index = 0;
    (bindOne(++index, values), ...);
    return *this;
  }
  // Steps once: true while a row is there.
  bool step();
  // Steps to the end (statements without rows).
  void run();

  [[nodiscard]] std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  [[nodiscard]] double real(int column) const { return sqlite3_column_double(statement_, column); }
  [[nodiscard]] std::string text(int column) const;
  [[nodiscard]] bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

 private:
  void bindOne(int index, std::int64_t value);
  void bindOne(int index, int value) { bindOne(index, static_cast<std::int64_t>(value)); }
  void bindOne(int index, bool value) { bindOne(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  void bindOne(int index, double value);
  void bindOne(int index, std::string_view value);
  void bindOne(int index, const std::string& value) { bindOne(index, std::string_view(value)); }
  void bindOne(int index, const char* value) { bindOne(index, std::string_view(value)); }
  void bindOne(int index, std::nullopt_t);
  template <class T>
  void bindOne(int index, const std::optional<T>& value) {
    if (value) bindOne(index, *value);
    else bindOne(index, std::nullopt);
  }

  sqlite3_stmt* statement_;
};

}  // namespace tp::backend::sqlite
