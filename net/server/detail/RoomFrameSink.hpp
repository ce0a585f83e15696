#pragma once
// Where a channel's room frames (kind 5) go once its player is seated on a room loop: the
// reading side hands them there directly instead of through the main thread. The switch
// keeps the connection's order: the frames read before it reach the main thread (which
// forwards them to the room's loop), then switched() runs on the main thread behind them,
// and the loop holds the frames that came straight until it hears of that.
// Thread safety: take() on the channel's reading side; switched() on the main thread.

#include "net/shared/ServerPackets.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace Corvane::detail {

// Whether a frame body (kind, then payload) is a room frame (kind 5, little-endian).
inline bool isRoomFrame(std::span<const std::uint8_t> body) {
  return body.size() >= 4 && body[0] == static_cast<std::uint8_t>(ServerPackets::room) && body[1] == 0 &&
         body[2] == 0 && body[3] == 0;
}

class RoomFrameSink {
 public:
  virtual ~RoomFrameSink() = default;
  // Takes one read's room frames, in order, and empties `bodies`.
  virtual void take(std::vector<std::vector<std::uint8_t>>& bodies) = 0;
  // Main thread: every frame read before the switch has reached the main thread's handlers.
  virtual void switched() = 0;
};

}  // namespace Corvane::detail
