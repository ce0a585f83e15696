#pragma once
// The handlers of the frame kinds a client sends, by slot number.
// Thread safety: main thread only (they run during the queue drain).

#include "net/shared/Packet.hpp"

#include <cstdint>

namespace Corvane {

class ServerHandle {
 public:
  static void WelcomeReceived(std::int32_t fromClient, Packet& _packet);      // kind 1
  static void JsonReceived(std::int32_t fromClient, Packet& _packet);         // kind 2
  static void CorvaneJsonReceived(std::int32_t fromClient, Packet& _packet);  // kind 4
  static void JsonReceivedForRoom(std::int32_t fromClient, Packet& _packet);  // kind 5
  static void PINGHandle(std::int32_t fromClient, Packet& _packet);           // kind 6
};

}  // namespace Corvane
