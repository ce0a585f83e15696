#pragma once
// The values of one room as both roles keep and exchange them (inside "join_room" and
// "player_joined"). RoomInfo adds the handle and the game logic.

#include "net/shared/RoomSnapshot.hpp"

#include "common/json/JsonRecord.hpp"

#include <map>
#include <string>
#include <vector>

namespace Corvane {

struct RoomInfoFields {
  std::string roomId;
  int maxPlayers = 0;        // seats; a room of 0 seats is never matched
  int minPlayers = 1;        // below this many players destruction starts
  int timeToDestroy = 0;     // seconds below the minimum before destruction
  int removePlayerTime = 0;  // seconds a disconnected player keeps his seat
  bool isOpen = true;
  std::map<std::string, std::string> parameters;
  std::vector<std::string> joinedPlayers;  // connection ids
  std::string ServerIP;                    // game server hosting the room
  int ServerPort = 0;
  std::string ServerID;  // the master server's connection id on that game server
  std::string JoiningPlayerID;
};
BOOST_DESCRIBE_STRUCT(RoomInfoFields, (),
                      (roomId, maxPlayers, minPlayers, timeToDestroy, removePlayerTime, isOpen, parameters,
                       joinedPlayers, ServerIP, ServerPort, ServerID, JoiningPlayerID))

// The JSON form of a room: its values and the handle as {"roomId","isOpen","parameters","players"}.
struct RoomInfoRecord : RoomInfoFields {
  RoomSnapshot room;
};
BOOST_DESCRIBE_STRUCT(RoomInfoRecord, (RoomInfoFields), (room))

}  // namespace Corvane
