#pragma once
// A game server's deployment settings: defaults here, then the --config file, then flags.

#include "common/json/JsonRecord.hpp"
#include "common/settings/SettingsLoader.hpp"

#include <string>

namespace Corvane::apps {

struct GameServerSettings {
  int port = 30000;
  int maxPlayers = 100;
  std::string idPrefix = "G";
  bool webSocket = false;
  bool udp = false;
  std::string bindAddress = "0.0.0.0";
  int maxFrameBytes = 1024 * 1024;
  int maxSendQueueBytes = 1024 * 1024;
  int workerThreads = 2;
  std::string portFile;
  std::string logLevel = "info";

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"port", "", "listening port, stream and datagram (0 picks a free one)"},
      {"maxPlayers", "", "client slots prepared at start"},
      {"idPrefix", "", "prefix of generated connection ids"},
      {"webSocket", "", "clients speak WebSocket on /WebSocketNode instead of TCP"},
      {"udp", "", "also listen for datagrams on the same port"},
      {"bindAddress", "", "local address to listen on"},
      {"maxFrameBytes", "", "largest accepted frame; longer length fields end the connection"},
      {"maxSendQueueBytes", "", "a client whose unsent data passes this is dropped"},
      {"workerThreads", "", "socket worker threads"},
      {"portFile", "", "file to write the listening port to once the server is up"},
      {"logLevel", "", "trace, debug, info, warn, error, critical or off"},
  };

  [[nodiscard]] std::string validate() const;
};
BOOST_DESCRIBE_STRUCT(GameServerSettings, (),
                      (port, maxPlayers, idPrefix, webSocket, udp, bindAddress, maxFrameBytes, maxSendQueueBytes,
                       workerThreads, portFile, logLevel))

}  // namespace Corvane::apps
