#pragma once
// A game server's deployment settings and the rules of its tables: defaults here, then the
// --config file, then flags.

#include "apps/server_common/SocketServerSettings.hpp"
#include "table/TableSettings.hpp"

#include <string>

namespace Corvane::apps {

struct GameServerSettings : SocketServerSettings, tp::table::TableSettings {
  GameServerSettings() {
    port = 30000;
    idPrefix = "G";
  }
  int maxPlayers = 100;
  bool udp = false;
  bool networkTick = false;
  int roomLoops = 0;  // 0: one per core the process may use

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"port", "", "listening port, stream and datagram (0 picks a free one)"},
      {"maxPlayers", "", "client slots prepared at start"},
      {"udp", "", "also listen for datagrams on the same port"},
      {"networkTick", "", "run the networking tick and send \"Sync_Tick\" to every client (object sync)"},
      {"roomLoops", "",
       "threads that run the rooms, each with its own loop (0: one per core the process may use; 1: the rooms run "
       "on the main thread); table rooms always run on the main thread"},
  };

  // Empty when fine, else one line naming the bad setting.
  [[nodiscard]] std::string validate() const;
};
BOOST_DESCRIBE_STRUCT(GameServerSettings, (SocketServerSettings, tp::table::TableSettings),
                      (maxPlayers, udp, networkTick, roomLoops))

}  // namespace Corvane::apps
