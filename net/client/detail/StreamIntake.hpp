#pragma once
// What a stream node (TCP, WebSocket) does with the bytes it reads: reassembles them into
// frames, queues each for the owner, and names the reason to close when a frame's length
// is above the maximum.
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
  // when a length above the maximum arrives.
  [[nodiscard]] std::optional<std::string> take(std::span<const std::uint8_t> chunk, const NodeReport& report);
  // Drops an unfinished frame (the connection closed).
  void clear() { frames_.clear(); }

 private:
  ReceiveBuffer frames_;
};

}  // namespace Corvane::detail
