/*
 * Maps names to screen builders and changes screens in two steps: load() just records a checked
 * name, and applyPending(), run from World::endOfFrame, removes the old roots and builds the new
 * ones.
 */
#include "engine/scene/ScreenManager.hpp"

#include "engine/scene/World.hpp"

#include <spdlog/spdlog.h>

namespace tp::engine {

void ScreenManager::registerScreen(std::string name, ScreenBuilder builder) {
  screens_[std::move(name)] = std::move(builder);
}

bool ScreenManager::hasScreen(std::string_view name) const { return screens_.contains(std::string(name)); }

bool ScreenManager::load(std::string_view name) {
  if (!hasScreen(name)) {
    spdlog::error("No screen is registered under the name '{}'", name);
    return false;
  }
  pending_ = std::string(name);
  return true;
}

void ScreenManager::applyPending() {
  if (pending_.empty()) return;
  const std::string name = std::exchange(pending_, {});
  world_.unloadScreenObjects();
  active_ = name;
  // Copied out of the map, so a builder that registers its own name again does not replace the
  // function being run.
  const ScreenBuilder builder = screens_.at(name);
  world_.build([&] { builder(world_); });
  onScreenLoaded.invoke(active_);
}

}  // namespace tp::engine
