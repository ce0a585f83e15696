#pragma once
// One open byte channel to a client (an accepted stream socket or a WebSocket session) as
// the server's main thread sees it: whole frames go out through a bounded queue with one
// write in flight; received frames and the end of the channel reach its ChannelOwner on
// the main thread.
// Thread safety: every method may be called from any thread.

#include "net/server/detail/ChannelOwner.hpp"
#include "net/server/detail/RoomFrameSink.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvane::detail {

// A finished frame (length included); one buffer is shared by every receiver of a broadcast.
using SharedFrame = std::shared_ptr<const std::vector<std::uint8_t>>;

class FrameChannel {
 public:
  virtual ~FrameChannel() = default;
  // Starts reading; frames and the close report go to `owner` tagged with `tag`.
  virtual void start(std::weak_ptr<ChannelOwner> owner, std::uint64_t tag) = 0;
  // Queues one frame. A queue above the channel's limit closes the channel instead.
  virtual void send(SharedFrame frame) = 0;
  // The client registered: frames up to the full maximum are taken from now on (before,
  // the smaller limit for unregistered connections applies).
  virtual void registered() = 0;
  // The player is seated on a room loop: from the next read on, room frames (kind 5) go to
  // `sink`, whose switched() runs on the main thread behind the frames read before. A
  // channel without this direct path keeps handing them to the main thread, which forwards
  // them to the room's loop.
  virtual void routeRoomFrames(std::shared_ptr<RoomFrameSink> sink) { (void)sink; }
  // Closes the channel; the owner hears nothing more from it.
  virtual void close() = 0;
  // "address:port" of the peer.
  [[nodiscard]] virtual const std::string& remoteEndPoint() const = 0;
  // Bytes received so far: any byte counts as life.
  [[nodiscard]] virtual std::uint64_t bytesReceived() const = 0;
  [[nodiscard]] virtual bool isOpen() const = 0;
};

}  // namespace Corvane::detail
