#pragma once
// "find_room": a player asks the master server for a room with these parameters.

#include "net/shared/ServerBase.hpp"

#include <map>
#include <string>

namespace Corvane {

struct FindRoom : ServerBase {
  FindRoom() { type = "find_room"; }
  int maxPlayers = 0;        // seats of a new room; a room with 0 seats is never matched
  int minPlayers = 1;        // below this many players the room is destroyed after timeToDestroy
  int timeToDestroy = 0;     // seconds
  int removePlayerTime = 0;  // seconds a disconnected player keeps his seat
  std::map<std::string, std::string> parameters;
};
BOOST_DESCRIBE_STRUCT(FindRoom, (ServerBase), (maxPlayers, minPlayers, timeToDestroy, removePlayerTime, parameters))

}  // namespace Corvane
