#pragma once
// "Sync_Tick": a server's tick, for clients to align theirs.

#include "net/shared/ServerBase.hpp"

namespace Corvane {

struct SyncTick : ServerBase {
  SyncTick() { type = "Sync_Tick"; }
  int serverTick = 0;
};
BOOST_DESCRIBE_STRUCT(SyncTick, (ServerBase), (serverTick))

}  // namespace Corvane
