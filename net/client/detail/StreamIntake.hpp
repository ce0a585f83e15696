#pragma once
// What a stream node (TCP, WebSocket) does with the bytes it reads: reassembles them into
// frames, queues each for the owner, and names the reason to close when a length no frame
// can have arrives (above the maximum, or 0 and below: the stream lost its place, and
// reading on would take the frames that follow as the body of one that never ends).
// Thread safety: the node's strand only.

#include "net/client/detail/NodeReport.hpp"
#include "net/shared/ReceiveBuffer.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace Corvane::detail {

class StreamIntake {
 public:
  explicit StreamIntake(std::size_t maxFrameLength) : frames_(maxFrameLength) {}

  // Reports every complete frame of the chunk, in order; returns the reason to close with
  // when a length no frame can have arrives.
  [[nodiscard]] std::optional<std::string> take(std::span<const std::uint8_t> chunk, const NodeReport& report);
  // Drops an unfinished frame (the connection closed).
  void clear() { frames_.clear(); }

 private:
  ReceiveBuffer frames_;
};

}  // namespace Corvane::detail
