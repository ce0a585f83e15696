#pragma once
// Whatever routes the frame bodies a socket thread queued (a client connection, a server
// client slot). The tag tells which socket of the receiver the frame came from, so frames
// of a socket that has since been replaced can be told apart.

#include <cstdint>
#include <vector>

namespace Corvane {

class FrameReceiver {
 public:
  virtual ~FrameReceiver() = default;
  // Main thread, during ThreadManager::UpdateMain.
  virtual void onFrame(std::uint64_t tag, std::vector<std::uint8_t>& body) = 0;
};

}  // namespace Corvane
