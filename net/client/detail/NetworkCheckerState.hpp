#pragma once
// The fields of NetworkChecker, for the classes of the client that share them
// (Client_manager, ConnectionData). Nothing outside net/client includes this.

#include "net/client/ConnectionData.hpp"
#include "net/client/DevicePlatform.hpp"
#include "net/client/detail/OwnHostName.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/client/NetworkChecker.hpp"

#include "engine/core/FrameLoop.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/services/NetworkInfo.hpp"
#include "engine/services/system/SystemNetworkInfo.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Corvane {

struct NetworkChecker::State {
  // First, so that it is destroyed last: the connections below close their sockets on it.
  std::unique_ptr<detail::SocketWorkers> workers;
  std::string ip = "127.0.0.1";
  int port = 30000;
  std::string ServerID = "needID";
  std::string GivenUniqueServerID;
  std::string SeatTicket;  // the signed-in player's seat ticket (Client::SetSeatTicket); never logged
  std::int32_t myId = 0;
  std::string MasterServerAddr;
  std::string GameServerServerAddr;
  int dataBufferSize = 8192;
  bool isInternetAvailable = false;
  std::map<std::int32_t, PacketHandler> packetHandlers;
  std::string PlayerIP_V4;
  std::map<std::string, std::unique_ptr<ConnectionData>> ServerConnections;
  bool isServerIdListnerSet = false;
  bool testLogPrinted = true;

  tp::engine::FrameLoop* loop = nullptr;
  std::unique_ptr<tp::engine::RoutineOwner> owner;  // watch loops of connections and of the network
  tp::engine::NetworkInfo* network = nullptr;
  tp::engine::SystemNetworkInfo systemNetwork;  // asked when no platform report was given
  DevicePlatform platform = buildPlatform();
  std::function<std::vector<std::string>()> resolveHostName = &detail::resolveOwnHostName;
  SendRedirect redirect;
};

}  // namespace Corvane
