#pragma once
// What a server channel reports to (a client slot): its frames, and that it ended. Both
// arrive on the main thread through ThreadManager, tagged with the channel they came from.

#include "net/shared/FrameReceiver.hpp"

#include <cstdint>
#include <string>

namespace Corvane::detail {

class ChannelOwner : public FrameReceiver {
 public:
  // The channel ended: peer closed, read or write error, oversized frame, full send queue.
  virtual void onChannelClosed(std::uint64_t tag, const std::string& reason) = 0;
};

}  // namespace Corvane::detail
