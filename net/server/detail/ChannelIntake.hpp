#pragma once
// What a server channel (stream socket, WebSocket session) does with the bytes it reads:
// reassembles them into frames, queues a read's frames for its owner on the main thread
// in one hand-over (room frames to their room loop once the player is seated there),
// wakes the main loop once per read, and names the reason to close when a frame's length
// is above the maximum, or 0 or below (the stream lost its place).
// Thread safety: the channel's strand only.

#include "net/server/detail/ChannelLimits.hpp"
#include "net/server/detail/ChannelOwner.hpp"
#include "net/server/detail/RoomFrameSink.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include <cstdint>
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Corvane::detail {

class ChannelIntake {
 public:
  explicit ChannelIntake(std::shared_ptr<const ChannelLimits> limits)
      : limits_(std::move(limits)), frames_(std::min(limits_->maxFrameLength, limits_->maxFrameBeforeRegistration)) {}

  // The client registered: frames up to the full maximum are taken from now on.
  void registered() { frames_.setMaxFrameLength(limits_->maxFrameLength); }
  [[nodiscard]] std::size_t maxFrameLength() const { return frames_.maxFrameLength(); }

  // Queues every complete frame of the chunk for `owner`, tagged `tag`, in order; returns
  // the reason to close with when a length above the maximum, or of 0 or below, arrives.
  [[nodiscard]] std::optional<std::string> take(std::span<const std::uint8_t> chunk,
                                                const std::weak_ptr<ChannelOwner>& owner, std::uint64_t tag);

  // A channel that reads straight into the receive buffer: room() for the read, then
  // takeRead() with the count, which queues and reports as take() does.
  [[nodiscard]] std::span<std::uint8_t> room(std::size_t size) { return frames_.prepare(size); }
  [[nodiscard]] std::optional<std::string> takeRead(std::size_t n, const std::weak_ptr<ChannelOwner>& owner,
                                                    std::uint64_t tag);
  // Whether the start of a frame waits for more bytes.
  [[nodiscard]] bool holdsUnfinishedFrame() const { return frames_.bufferedBytes() > 0; }
  // The channel waits quietly: the receive buffer lets go of its memory unless a frame is unfinished.
  void release() { frames_.release(); }

  // Room frames go to `sink` from now on; its switched() runs on the main thread behind the
  // frames handed over so far.
  void routeRoomFrames(std::shared_ptr<RoomFrameSink> sink);

  // The channel ended: `owner` hears it on the main thread, which is woken to hear it.
  void reportClosed(const std::weak_ptr<ChannelOwner>& owner, std::uint64_t tag, const std::string& reason) const;

 private:
  // Hands the frames collected in bodies_ over and names the reason to close, if any.
  std::optional<std::string> handOver(ReceiveBuffer::Result result, const std::weak_ptr<ChannelOwner>& owner,
                                      std::uint64_t tag);

  std::shared_ptr<const ChannelLimits> limits_;
  ReceiveBuffer frames_;
  std::vector<std::vector<std::uint8_t>> bodies_;      // the chunk's frames, handed over together
  std::shared_ptr<RoomFrameSink> sink_;                // where room frames go, once seated on a room loop
  std::vector<std::vector<std::uint8_t>> roomBodies_;  // the chunk's room frames for sink_
};

}  // namespace Corvane::detail
