#pragma once
// Packet kinds a client sends (the first int32 of every frame body; same numbers as the
// server's kinds).

#include <cstdint>

namespace Corvane {

enum class ClientPackets : std::int32_t {
  welcomeReceived = 1,    // int32 client id as received, string user id text (TCP only)
  Jsonrecieve = 2,        // string JSON text for the server-wide listener table
  assign_IDreceived = 3,  // never sent
  corvane_receive = 4,    // string JSON text of a layer-internal message
  room_receive = 5,       // string room id, string JSON text for that room
  ping_receive = 6,       // int32 client id on that connection
};

}  // namespace Corvane
