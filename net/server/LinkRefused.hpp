#pragma once
// "link_refused": a game server's answer to a "join_room" from a connection that did not
// present its link secret (the master's secret differs, or it is no master at all): the
// player (ConnectionId) and the room that were not placed, so the master can tell him.

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct LinkRefused : ServerBase {
  LinkRefused() { type = "link_refused"; }
  std::string roomId;
};
BOOST_DESCRIBE_STRUCT(LinkRefused, (ServerBase), (roomId))

}  // namespace Corvane
