#pragma once
// One WebSocket session of the server: its slot, the client instance it feeds and the
// session channel that carries one frame per binary message.
// Thread safety: main thread only.

#include "net/server/detail/FrameChannel.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace Corvane {

class ClientInstance;

struct WebSocketNode {
  std::string UserID;     // the session's registered id, once known
  std::int32_t myID = 0;  // slot number
  std::weak_ptr<ClientInstance> clientInstance;
  std::shared_ptr<detail::FrameChannel> session;
};

}  // namespace Corvane
