#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tp::engine {

// A list of listeners called in the order they were added. A listener may add or remove
// listeners (itself included) while the event runs: removed ones are not called afterwards,
// added ones only from the next invoke.
template <class... Args>
class Event {
 public:
  using Id = std::uint64_t;
  using Listener = std::function<void(Args...)>;

  Id add(Listener listener) {
    const Id id = ++lastId_;
    listeners_.emplace_back(id, std::move(listener));
    return id;
  }
  void remove(Id id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  }
  void clear() { listeners_.clear(); }
  [[nodiscard]] std::size_t size() const { return listeners_.size(); }
  [[nodiscard]] bool empty() const { return listeners_.empty(); }

  void invoke(Args... args) const {
    if (listeners_.empty()) return;
    const auto snapshot = listeners_;
    for (const auto& [id, listener] : snapshot) {
      if (contains(id)) listener(args...);
    }
  }

 private:
  [[nodiscard]] bool contains(Id id) const {
    return std::any_of(listeners_.begin(), listeners_.end(), [id](const auto& entry) { return entry.first == id; });
  }

  std::vector<std::pair<Id, Listener>> listeners_;
  Id lastId_ = 0;
};

}  // namespace tp::engine
