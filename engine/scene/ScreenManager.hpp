#pragma once

#include "engine/core/Event.hpp"
#include "engine/scene/Template.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

namespace tp::engine {

class World;

// Screens by name. load() takes effect at the end of the current frame (or of the next frame
// when called between frames): every root not marked persistent is destroyed, the screen's
// builder runs, then onScreenLoaded is raised with the screen's name (after Awake and OnEnable
// of the new objects, before their Start).
// Thread safety: main thread only.
class ScreenManager {
 public:
  explicit ScreenManager(World& world) : world_(world) {}
  ScreenManager(const ScreenManager&) = delete;
  ScreenManager& operator=(const ScreenManager&) = delete;

  // A later registration under the same name replaces the earlier one.
  void registerScreen(std::string name, ScreenBuilder builder);
  [[nodiscard]] bool hasScreen(std::string_view name) const;
  // False (and a log line) for a name that was never registered; the current screen stays.
  bool load(std::string_view name);
  // Name of the screen last loaded; empty before the first load.
  [[nodiscard]] const std::string& activeScreen() const { return active_; }
  [[nodiscard]] bool loadPending() const { return !pending_.empty(); }

  Event<const std::string&> onScreenLoaded;

 private:
  friend class World;
  void applyPending();

  World& world_;
  std::unordered_map<std::string, ScreenBuilder> screens_;
  std::string active_;
  std::string pending_;
};

}  // namespace tp::engine
