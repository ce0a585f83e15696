#pragma once
// An event of the server facade: listeners run in the order added; one that throws is
// logged through NetLog (message) and the others still run.
// Thread safety: main thread only.

#include "net/shared/NetLog.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Corvane {

template <class... Args>
class ServerEvent {
 public:
  using Id = std::uint64_t;
  using Listener = std::function<void(Args...)>;

  Id add(Listener listener) {
    listeners_.emplace_back(++lastId_, std::move(listener));
    return lastId_;
  }
  void remove(Id id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
  }
  void clear() { listeners_.clear(); }
  [[nodiscard]] bool empty() const { return listeners_.empty(); }

  void invoke(Args... args) const {
    if (listeners_.empty()) return;
    const auto snapshot = listeners_;
    for (const auto& [id, listener] : snapshot) {
      try {
        listener(args...);
      } catch (const std::exception& e) {
        NetLog::Error(std::string("Error in event listener :: ") + e.what());
      } catch (...) {
        NetLog::Error("Error in event listener :: unknown error");
      }
    }
  }

 private:
  std::vector<std::pair<Id, Listener>> listeners_;
  Id lastId_ = 0;
};

}  // namespace Corvane
