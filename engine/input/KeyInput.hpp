#pragma once

#include "engine/core/Key.hpp"

#include <string_view>

namespace tp::engine {

class World;

// Keyboard entry: every key press is seen by behaviours in the next frame (World::keys());
// typed text, Backspace and Enter also go to the focused input field at once.
// Thread safety: main thread only.
class KeyInput {
 public:
  explicit KeyInput(World& world) : world_(world) {}

  void press(Key key);
  void typeText(std::string_view text);

 private:
  World& world_;
};

}  // namespace tp::engine
