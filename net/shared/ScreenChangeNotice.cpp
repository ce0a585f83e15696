/*
 * Holds callbacks under rising ids, so the map's order is subscription order, and calls them on
 * raise.
 */
#include "net/shared/ScreenChangeNotice.hpp"

#include <map>

namespace Corvane {

namespace {

struct Subscribers {
  std::map<std::size_t, std::function<void()>> byId;
  std::size_t nextId = 1;
};

Subscribers& subscribers() {
  static Subscribers s;
  return s;
}

}  // namespace

std::size_t ScreenChangeNotice::subscribe(std::function<void()> onChange) {
  const std::size_t id = subscribers().nextId++;
  subscribers().byId.emplace(id, std::move(onChange));
  return id;
}

void ScreenChangeNotice::unsubscribe(std::size_t id) { subscribers().byId.erase(id); }

void ScreenChangeNotice::raise() {
  // Walking a copy lets callbacks subscribe or unsubscribe; the lookup skips one removed earlier
  // in the same round, whose owner may be gone.
  const auto copy = subscribers().byId;
  for (const auto& [id, onChange] : copy) {
    if (subscribers().byId.count(id) != 0) onChange();
  }
}

void ScreenChangeNotice::reset() { subscribers() = Subscribers{}; }

}  // namespace Corvane
