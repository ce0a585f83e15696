#pragma once

#include "app/Orientation.hpp"

#include <string>

namespace Velmora {

// The configured art and bundle names of one game the app can show; matched to the
// catalogue by `hiddenName`.
struct GameData {
  std::string hiddenName;  // equals GetGameDetails_Game::hiddenName
  std::string squareIcon;  // sprite name of the square tile art
  std::string roundIcon;   // sprite name of the round icon
  std::string androidBundle;
  std::string iosBundle;
  Orientation orientation = Orientation::Portrait;
};

}  // namespace Velmora
