#pragma once

#include "engine/services/TamperReports.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace tp::engine {

// An in-process reporter with no detector of its own: it never reports by itself, and
// report() hands a detection to the listeners at once (tests call it; a detector could too).
// Thread safety: main thread only.
class HeadlessTamperReports final : public TamperReports {
 public:
  [[nodiscard]] ListenerId subscribe(Listener listener) override;
  void unsubscribe(ListenerId id) override;

  void report(const Detection& detection);
  [[nodiscard]] std::size_t listenerCount() const { return listeners_.size(); }

 private:
  [[nodiscard]] bool subscribed(ListenerId id) const;

  std::vector<std::pair<ListenerId, Listener>> listeners_;
  ListenerId lastId_ = 0;
};

}  // namespace tp::engine
