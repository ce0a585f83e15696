#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tp::engine::detail {

// One stored value: text or integer.
using KeyValue = std::variant<std::string, std::int64_t>;

// Changes made since the last flush, shared by the store back ends: a wipe flag, then per key
// its new value or its removal (nullopt). Later changes replace earlier ones.
class KeyValueChanges {
 public:
  void set(std::string_view key, KeyValue value) { changes_[std::string(key)] = std::move(value); }
  void erase(std::string_view key) { changes_[std::string(key)] = std::nullopt; }
  void eraseAll() {
    changes_.clear();
    wipe_ = true;
  }

  // Set when DeleteAll came before the changes below.
  [[nodiscard]] bool wipesAll() const { return wipe_; }
  [[nodiscard]] bool empty() const { return !wipe_ && changes_.empty(); }
  // The pending change of `key`: none when unchanged, an empty optional when removed.
  [[nodiscard]] const std::optional<KeyValue>* find(std::string_view key) const {
    auto it = changes_.find(key);
    return it == changes_.end() ? nullptr : &it->second;
  }
  [[nodiscard]] const std::map<std::string, std::optional<KeyValue>, std::less<>>& changes() const { return changes_; }
  void clear() {
    changes_.clear();
    wipe_ = false;
  }

 private:
  std::map<std::string, std::optional<KeyValue>, std::less<>> changes_;
  bool wipe_ = false;
};

}  // namespace tp::engine::detail
