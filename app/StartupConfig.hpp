#pragma once

#include "app/GameData.hpp"

#include <string>
#include <vector>

namespace Velmora {

// The per-build settings of the persistent start-up objects.
struct StartupConfig {
  std::string backendAddress = "http://127.0.0.1:8080";  // scheme and host of the back end
  bool isPlayStoreBuild = false;
  bool ignoreAPI = false;
  bool useLocalBundle = false;
  bool useLocalIP = false;
  std::string masterServerIp = "127.0.0.1";
  int masterServerPort = 31000;
  std::vector<std::string> audioClips{"button"};
  std::vector<std::string> avatars;
  std::vector<GameData> games;
};

}  // namespace Velmora
