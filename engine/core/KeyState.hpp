#pragma once

#include "engine/core/Key.hpp"

#include <bitset>
#include <cstddef>

namespace tp::engine {

// Which keys went down this frame. A press lands between frames and is seen as "down" by every
// behaviour during the next frame only (read it in Update: `keys().getKeyDown(Key::Escape)`).
// Thread safety: main thread only.
class KeyState {
 public:
  void press(Key key) { pending_.set(bit(key)); }
  [[nodiscard]] bool getKeyDown(Key key) const { return down_.test(bit(key)); }
  // Called by the object tree at the start of each frame's Update stage.
  void latch() {
    down_ = pending_;
    pending_.reset();
  }

 private:
  static std::size_t bit(Key key) { return static_cast<std::size_t>(key); }
  std::bitset<static_cast<std::size_t>(Key::Count)> pending_;
  std::bitset<static_cast<std::size_t>(Key::Count)> down_;
};

}  // namespace tp::engine
