#pragma once
// How a room on a room loop reaches one of its players: his stream channel, the loop that
// batches that channel's sends (null: the main thread) and his slot, for what goes through
// the main thread (a stream no loop batches), the stream ping the main thread owes him,
// which rides in the loop's next write to him, and the datagram socket with his UDP peer,
// which the loop sends his datagrams to itself. A copy taken on the main thread when he
// joins, comes back, connects again or a hello moves his UDP address.

#include "net/server/detail/DatagramPeer.hpp"
#include "net/server/detail/FrameChannel.hpp"
#include "net/server/detail/RidingPing.hpp"

#include <memory>

namespace Corvane {
class ClientInstance;
class RoomLoop;
}  // namespace Corvane

namespace Corvane::detail {

class DatagramSocket;

struct PlayerChannel {
  std::shared_ptr<FrameChannel> stream;
  std::shared_ptr<RoomLoop> sendLoop;
  std::weak_ptr<ClientInstance> slot;
  std::shared_ptr<RidingPing> ping;
  std::shared_ptr<DatagramSocket> datagrams;  // null: no UDP
  std::shared_ptr<const DatagramPeer> peer;   // null: no UDP address (yet)
};

}  // namespace Corvane::detail
