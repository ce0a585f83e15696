#pragma once
// The handlers of the frame kinds a client sends, by slot number.
// Thread safety: main thread only (they run during the queue drain); DispatchToRoom on the
// thread of the room's loop.

#include "net/shared/Packet.hpp"

#include <cstdint>
#include <string>

namespace Corvane {

class RoomInfo;

class ServerHandle {
 public:
  static void WelcomeReceived(std::int32_t fromClient, Packet& _packet);      // kind 1
  static void JsonReceived(std::int32_t fromClient, Packet& _packet);         // kind 2
  static void CorvaneJsonReceived(std::int32_t fromClient, Packet& _packet);  // kind 4
  static void JsonReceivedForRoom(std::int32_t fromClient, Packet& _packet);  // kind 5
  static void PINGHandle(std::int32_t fromClient, Packet& _packet);           // kind 6

  // Hands one room message of slot `fromClient`, registered as `sender`, to the room's
  // listeners when the sender is one of its players (else the message is dropped).
  static void DispatchToRoom(RoomInfo& room, const std::string& json, const std::string& sender,
                             std::int32_t fromClient);
};

}  // namespace Corvane
