#pragma once

#include <cstdint>

namespace tp::engine {

// Keys the engine reports. Escape doubles as the phone's back key.
enum class Key : std::uint8_t { Escape, Enter, Space, Backspace, Tab, Left, Right, Up, Down, Count };

}  // namespace tp::engine
