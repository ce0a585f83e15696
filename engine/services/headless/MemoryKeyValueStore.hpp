#pragma once

#include "engine/services/KeyValueStore.hpp"
#include "engine/services/detail/KeyValueChanges.hpp"

#include <map>

namespace tp::engine {

// Key-value store in memory for tests. It keeps the flushed values apart from the pending
// ones, so a test can check what reached "storage" and simulate a crash with discardPending().
// Thread safety: main thread only.
class MemoryKeyValueStore final : public KeyValueStore {
 public:
  [[nodiscard]] std::string getString(std::string_view key, std::string_view fallback = {}) const override;
  [[nodiscard]] std::int64_t getInt(std::string_view key, std::int64_t fallback = 0) const override;
  [[nodiscard]] bool hasKey(std::string_view key) const override;

  void setString(std::string_view key, std::string_view value) override;
  void setInt(std::string_view key, std::int64_t value) override;
  void deleteKey(std::string_view key) override;
  void DeleteAll() override;
  bool flush() override;

  // Number of flush() calls so far.
  [[nodiscard]] int flushCount() const { return flushCount_; }
  // True while changes wait for a flush.
  [[nodiscard]] bool hasPending() const { return !pending_.empty(); }
  // Forgets every change since the last flush, as a crash would.
  void discardPending() { pending_.clear(); }
  // The flushed (stored) values, without the pending changes.
  [[nodiscard]] const std::map<std::string, detail::KeyValue, std::less<>>& stored() const { return stored_; }

 private:
  [[nodiscard]] const detail::KeyValue* lookup(std::string_view key) const;

  std::map<std::string, detail::KeyValue, std::less<>> stored_;
  detail::KeyValueChanges pending_;
  int flushCount_ = 0;
};

}  // namespace tp::engine
