#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tp::engine {

// Persistent store of strings and integers under case-sensitive keys. Writes are pending until
// flush(), which makes all of them durable at once; a crash before it loses them, never leaves
// half of them. A key holds one kind of value: reading it as the other kind gives the default.
// Thread safety: main thread only.
class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  [[nodiscard]] virtual std::string getString(std::string_view key, std::string_view fallback = {}) const = 0;
  [[nodiscard]] virtual std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const = 0;
  [[nodiscard]] virtual bool hasKey(std::string_view key) const = 0;

  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual void setInt(std::string_view key, std::int64_t value) = 0;
  virtual void deleteKey(std::string_view key) = 0;
  // Removes every key (takes effect for reads at once, on disk at the next flush).
  virtual void DeleteAll() = 0;

  // Writes every pending change in one transaction. False (with a log line) when storage
  // failed; the changes then stay pending and a later flush tries again.
  virtual bool flush() = 0;
};

}  // namespace tp::engine
