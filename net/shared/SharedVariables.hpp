#pragma once
// Transport switches read by both ends. The driver components set them when they start
// (a client's CorvaneManager with useWebSocket/useUDP, a master server component with its
// useWebSocket) and clear them when they go. The largest accepted frame and the client's
// send-queue cap are kept here too, and how this process's own stream connections (a
// client's, a master server's links) use TLS.
// Thread safety: every member may be called from any thread (atomics; a mutex guards the
// TLS settings).

#include "net/shared/TlsSettings.hpp"

#include <cstddef>

namespace Corvane {

class SharedVariables {
 public:
  static constexpr std::size_t kDefaultMaxFrameLength = 1024 * 1024;
  static constexpr std::size_t kDefaultMaxSendQueueBytes = 1024 * 1024;

  // Every TCP-protocol connection of the process runs as a WebSocket connection.
  [[nodiscard]] static bool isWebSocket();
  // A client also opens UDP to game servers; a server listens for datagrams.
  [[nodiscard]] static bool isUDP();

  static void setManagerSwitches(bool useWebSocket, bool useUDP);
  static void setMasterServerWebSocket(bool useWebSocket);

  // Frames whose length field is above this end their connection.
  [[nodiscard]] static std::size_t maxFrameLength();
  static void setMaxFrameLength(std::size_t bytes);
  // A client connection whose frames not yet written pass this many bytes is dropped (and
  // reconnected by its watch loop); never below the largest frame.
  [[nodiscard]] static std::size_t maxSendQueueBytes();
  static void setMaxSendQueueBytes(std::size_t bytes);

  // TLS for the stream connections this process opens (off by default); a node reads it
  // when it is made, so a change reaches the next connection.
  [[nodiscard]] static TlsSettings clientTls();
  static void setClientTls(TlsSettings settings);

  static void reset();
};

}  // namespace Corvane
