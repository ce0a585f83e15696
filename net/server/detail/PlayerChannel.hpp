#pragma once
// How a room on a room loop reaches one of its players: his stream channel, the loop that
// batches that channel's sends (null: the main thread) and his slot, for what goes through
// the main thread (datagrams, sends another thread batches). A copy taken on the main
// thread when he joins, comes back or connects again.

#include "net/server/detail/FrameChannel.hpp"

#include <memory>

namespace Corvane {
class ClientInstance;
class RoomLoop;
}  // namespace Corvane

namespace Corvane::detail {

struct PlayerChannel {
  std::shared_ptr<FrameChannel> stream;
  std::shared_ptr<RoomLoop> sendLoop;
  std::weak_ptr<ClientInstance> slot;
};

}  // namespace Corvane::detail
