/*
 * Layers unflushed changes over a map of flushed values: setters and deletes only record a change,
 * reads go through lookup(), and flush() moves the changes into the map.
 */
#include "engine/services/headless/MemoryKeyValueStore.hpp"

namespace tp::engine {

// A pending change decides first, and one without a value is a deletion; after that a pending wipe
// hides the stored keys. With 5 stored and 7 pending, the result is 7.
const detail::KeyValue* MemoryKeyValueStore::lookup(std::string_view key) const {
  if (const auto* change = pending_.find(key)) return change->has_value() ? &**change : nullptr;
  if (pending_.wipesAll()) return nullptr;
  auto it = stored_.find(key);
  return it == stored_.end() ? nullptr : &it->second;
}

std::string MemoryKeyValueStore::getString(std::string_view key, std::string_view fallback) const {
  const auto* value = lookup(key);
  const auto* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string(fallback);
}

std::int64_t MemoryKeyValueStore::getInt(std::string_view key, std::int64_t fallback) const {
  const auto* value = lookup(key);
  // Nothing is converted: a key that holds a string gives the fallback.
  const auto* number = value ? std::get_if<std::int64_t>(value) : nullptr;
  return number ? *number : fallback;
}

bool MemoryKeyValueStore::hasKey(std::string_view key) const { return lookup(key) != nullptr; }

void MemoryKeyValueStore::setString(std::string_view key, std::string_view value) {
  pending_.set(key, std::string(value));
}

void MemoryKeyValueStore::setInt(std::string_view key, std::int64_t value) { pending_.set(key, value); }

void MemoryKeyValueStore::deleteKey(std::string_view key) { pending_.erase(key); }

void MemoryKeyValueStore::DeleteAll() { pending_.eraseAll(); }

bool MemoryKeyValueStore::flush() {
  ++flushCount_;
  // The wipe comes first, so that values recorded beside it survive the flush.
  if (pending_.wipesAll()) stored_.clear();
  for (const auto& [key, change] : pending_.changes()) {
    if (change) {
      stored_.insert_or_assign(key, *change);
    } else {
      stored_.erase(key);
    }
  }
  pending_.clear();
  return true;
}

}  // namespace tp::engine
