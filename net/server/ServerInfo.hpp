#pragma once
// "server_info": the load of a game server, asked for by the master and filled in by the
// game server.

#include "net/shared/ServerBase.hpp"

#include <string>
#include <vector>

namespace Corvane {

struct ServerInfo : ServerBase {
  ServerInfo() { type = "server_info"; }
  int ConnectionCount = 0;     // registered clients of the game server
  int MaxConnectionCount = 0;  // its prepared slots
  int ActiveRoomCnt = 0;       // its rooms
  std::string ServerIP;        // the game server as configured on the master
  int ServerPort = 0;
  std::string ServerID;  // the master's connection id on that game server
  // Our additions: with listRooms set (after a link reconnects) the game server lists the
  // rooms it holds, so that the master can restore those a restart lost. Older peers
  // ignore both keys.
  bool listRooms = false;
  std::vector<std::string> roomIds;
};
BOOST_DESCRIBE_STRUCT(ServerInfo, (ServerBase),
                      (ConnectionCount, MaxConnectionCount, ActiveRoomCnt, ServerIP, ServerPort, ServerID, listRooms,
                       roomIds))

}  // namespace Corvane
