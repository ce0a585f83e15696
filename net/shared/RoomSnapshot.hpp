#pragma once
// A room as the master server describes it to a player inside "room_success".

#include "common/json/JsonRecord.hpp"

#include <map>
#include <string>
#include <vector>

namespace Corvane {

struct RoomSnapshot {
  std::string roomId;
  bool isOpen = true;
  std::map<std::string, std::string> parameters;
  std::vector<std::string> players;  // connection ids
};
BOOST_DESCRIBE_STRUCT(RoomSnapshot, (), (roomId, isOpen, parameters, players))

}  // namespace Corvane
