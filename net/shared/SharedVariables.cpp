#include "net/shared/SharedVariables.hpp"

#include <algorithm>
#include <atomic>

namespace Corvane {

namespace {

struct Switches {
  std::atomic<bool> managerWebSocket{false};
  std::atomic<bool> managerUdp{false};
  std::atomic<bool> masterWebSocket{false};
  std::atomic<std::size_t> maxFrame{SharedVariables::kDefaultMaxFrameLength};
  std::atomic<std::size_t> maxSendQueue{SharedVariables::kDefaultMaxSendQueueBytes};
};

Switches& switches() {
  static Switches s;
  return s;
}

}  // namespace

bool SharedVariables::isWebSocket() { return switches().managerWebSocket || switches().masterWebSocket; }
bool SharedVariables::isUDP() { return switches().managerUdp; }

void SharedVariables::setManagerSwitches(bool useWebSocket, bool useUDP) {
  switches().managerWebSocket = useWebSocket;
  switches().managerUdp = useUDP;
}

void SharedVariables::setMasterServerWebSocket(bool useWebSocket) { switches().masterWebSocket = useWebSocket; }

std::size_t SharedVariables::maxFrameLength() { return switches().maxFrame; }
void SharedVariables::setMaxFrameLength(std::size_t bytes) { switches().maxFrame = bytes; }
std::size_t SharedVariables::maxSendQueueBytes() {
  return std::max(switches().maxSendQueue.load(), switches().maxFrame.load() + 4);
}
void SharedVariables::setMaxSendQueueBytes(std::size_t bytes) { switches().maxSendQueue = bytes; }

void SharedVariables::reset() {
  setManagerSwitches(false, false);
  setMasterServerWebSocket(false);
  setMaxFrameLength(kDefaultMaxFrameLength);
  setMaxSendQueueBytes(kDefaultMaxSendQueueBytes);
}

}  // namespace Corvane
