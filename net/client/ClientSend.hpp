#pragma once
// The last step of every client send: the frame goes to the send-by-address entry of
// NetworkChecker. UDP waits for the process to have a client id.
// Thread safety: main thread only.

#include "net/shared/Packet.hpp"

#include <string>

namespace Corvane {

class ClientSend {
 public:
  static void SendTCPData(Packet& packet, const std::string& ip);
  // Dropped (after the log line "UDP Data Send 0") while the process-wide client id is 0.
  static void SendUDPData(Packet& packet, const std::string& ip);
};

}  // namespace Corvane
