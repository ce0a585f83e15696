#pragma once
// The envelope of every table message: the message `type` that picks the listener, and the
// sender's connection id. Sent bare as "board_update" (request) and "gameover".

#include "common/json/JsonRecord.hpp"
#include "rummy/net/TableJsonStyle.hpp"

#include <string>

namespace Velmora::Rummy {

struct ServerBase {
  static constexpr tp::json::JsonStyle jsonStyle = kTableJsonStyle;
  std::string type;
  std::string ConnectionId;
};
BOOST_DESCRIBE_STRUCT(ServerBase, (), (type, ConnectionId))

}  // namespace Velmora::Rummy
