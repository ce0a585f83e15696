#pragma once
// One game server in a master server's configuration.

#include "net/shared/ConnectionProtocols.hpp"

#include <string>
#include <vector>

namespace Corvane {

struct GameServerInfo {
  std::string Name;
  std::string IP;
  int Port = 0;
  std::vector<ConnectionProtocols> Protocols{ConnectionProtocols::TCP};
};

}  // namespace Corvane
