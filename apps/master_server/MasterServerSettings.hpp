/*
 * Holds what a master server needs on top of the shared socket settings: its client slots, its
 * game servers, and the limits on opening rooms. The constructor replaces two shared defaults, and
 * validate() checks the fields added here before it hands over to validateShared().
 */
#pragma once
// The master server's deployment settings: defaults here, then the --config file, then flags.

#include "apps/server_common/SocketServerSettings.hpp"

#include <string>
#include <vector>

namespace Corvane::apps {

struct MasterServerSettings : SocketServerSettings {
  MasterServerSettings() {
    port = 31000;
    idPrefix = "M";
  }
  int maxConnections = 1000;
  std::vector<std::string> gameServers;
  int maxRoomsPerPlayerPerMinute = 10;
  double linkWaitSeconds = 10.0;

  // Hides the base's array of the same name; port and webSocket are listed again to describe them
  // for a master server.
  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"port", "", "listening port for players and game servers (0 picks a free one)"},
      {"webSocket", "", "players and game servers speak WebSocket on /WebSocketNode instead of TCP"},
      {"maxConnections", "", "client slots prepared at start"},
      {"gameServers", "--game-server", "a game server as HOST:PORT (repeat the flag for several)"},
      {"maxRoomsPerPlayerPerMinute", "", "new rooms one player may open in a minute; past it find_room fails"},
      {"linkWaitSeconds", "", "how long a find_room waits for a first game server link to register before it fails"},
  };

  // Empty when fine, else one line naming the bad setting.
  [[nodiscard]] std::string validate() const;
};
// Naming the base keeps the inherited settings visible to code that walks the described members.
BOOST_DESCRIBE_STRUCT(MasterServerSettings, (SocketServerSettings),
                      (maxConnections, gameServers, maxRoomsPerPlayerPerMinute, linkWaitSeconds))

}  // namespace Corvane::apps
