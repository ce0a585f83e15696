#pragma once
// The envelope every layer-internal message derives from: its "type" (used for dispatch)
// and the connection id of the player it concerns.

#include "common/json/JsonRecord.hpp"

#include <string>

namespace Corvane {

struct ServerBase {
  std::string type;
  std::string ConnectionId;
};
BOOST_DESCRIBE_STRUCT(ServerBase, (), (type, ConnectionId))

}  // namespace Corvane
