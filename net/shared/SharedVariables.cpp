/*
 * Keeps the process-wide transport settings in one function-local static, made on first use. Flags
 * and sizes are separate atomics, each read and written on its own; the TLS settings hold strings,
 * so they are copied in and out under a mutex.
 */
#include "net/shared/SharedVariables.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace Corvane {

namespace {

struct Switches {
  std::atomic<bool> managerWebSocket{false};
  std::atomic<bool> managerUdp{false};
  std::atomic<bool> masterWebSocket{false};
  std::atomic<std::size_t> maxFrame{SharedVariables::kDefaultMaxFrameLength};
  std::atomic<std::size_t> maxSendQueue{SharedVariables::kDefaultMaxSendQueueBytes};
  std::mutex tlsLock;  // guards clientTls
  TlsSettings clientTls;
};

Switches& switches() {
  static Switches s;
  return s;
}

}  // namespace

// Two flags, so that one component clearing its own leaves WebSocket on while the other still
// wants it.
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
  // The 4 bytes are a frame's length field. With both defaults at 1048576 the result is 1048580,
  // so one largest frame still fits.
  return std::max(switches().maxSendQueue.load(), switches().maxFrame.load() + 4);
}
void SharedVariables::setMaxSendQueueBytes(std::size_t bytes) { switches().maxSendQueue = bytes; }

TlsSettings SharedVariables::clientTls() {
  std::lock_guard guard(switches().tlsLock);
  return switches().clientTls;
}

void SharedVariables::setClientTls(TlsSettings settings) {
  std::lock_guard guard(switches().tlsLock);
  switches().clientTls = std::move(settings);
}

// Goes through the setters one by one, so another thread can see some values reset and others not
// yet.
void SharedVariables::reset() {
  setManagerSwitches(false, false);
  setMasterServerWebSocket(false);
  setMaxFrameLength(kDefaultMaxFrameLength);
  setMaxSendQueueBytes(kDefaultMaxSendQueueBytes);
  setClientTls({});
}

}  // namespace Corvane
