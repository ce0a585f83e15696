#include "engine/services/headless/HeadlessTamperReports.hpp"

#include <algorithm>

namespace tp::engine {

TamperReports::ListenerId HeadlessTamperReports::subscribe(Listener listener) {
  const ListenerId id = ++lastId_;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void HeadlessTamperReports::unsubscribe(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void HeadlessTamperReports::report(const Detection& detection) {
  // A listener may unsubscribe others (or itself) meanwhile: work on a copy, and skip
  // the ones that are gone by their turn.
  const auto snapshot = listeners_;
  for (const auto& [id, listener] : snapshot) {
    if (subscribed(id)) listener(detection);
  }
}

bool HeadlessTamperReports::subscribed(ListenerId id) const {
  return std::any_of(listeners_.begin(), listeners_.end(), [id](const auto& entry) { return entry.first == id; });
}

}  // namespace tp::engine
