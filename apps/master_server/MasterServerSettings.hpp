#pragma once
// The master server's deployment settings: defaults here, then the --config file, then flags.

#include "common/json/JsonRecord.hpp"
#include "common/settings/SettingsLoader.hpp"

#include <string>
#include <vector>

namespace Corvane::apps {

struct MasterServerSettings {
  int port = 31000;
  int maxConnections = 1000;
  std::string idPrefix = "M";
  std::vector<std::string> gameServers;
  bool webSocket = false;
  std::string bindAddress = "0.0.0.0";
  int maxFrameBytes = 1024 * 1024;
  int maxSendQueueBytes = 1024 * 1024;
  int workerThreads = 2;
  std::string portFile;
  std::string logLevel = "info";

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"port", "", "listening port for players and game servers (0 picks a free one)"},
      {"maxConnections", "", "client slots prepared at start"},
      {"idPrefix", "", "prefix of generated connection ids"},
      {"gameServers", "--game-server", "a game server as HOST:PORT (repeat the flag for several)"},
      {"webSocket", "", "players and game servers speak WebSocket on /WebSocketNode instead of TCP"},
      {"bindAddress", "", "local address to listen on"},
      {"maxFrameBytes", "", "largest accepted frame; longer length fields end the connection"},
      {"maxSendQueueBytes", "", "a client whose unsent data passes this is dropped"},
      {"workerThreads", "", "socket worker threads"},
      {"portFile", "", "file to write the listening port to once the server is up"},
      {"logLevel", "", "trace, debug, info, warn, error, critical or off"},
  };

  // Empty when fine, else one line naming the bad setting.
  [[nodiscard]] std::string validate() const;
};
BOOST_DESCRIBE_STRUCT(MasterServerSettings, (),
                      (port, maxConnections, idPrefix, gameServers, webSocket, bindAddress, maxFrameBytes,
                       maxSendQueueBytes, workerThreads, portFile, logLevel))

}  // namespace Corvane::apps
