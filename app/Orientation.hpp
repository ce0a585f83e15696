#pragma once

namespace Velmora {

// Screen orientation of a game or a screen.
enum class Orientation : int {
  Portrait = 0,
  Landscape = 1,
};

}  // namespace Velmora
