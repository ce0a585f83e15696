#pragma once
// Packet kinds a server sends (the first int32 of every frame body).

#include <cstdint>

namespace Corvane {

enum class ServerPackets : std::int32_t {
  welcome = 1,    // string greeting, int32 client id (socket slot)
  Json = 2,       // string JSON text for the client-wide listener table
  assign_ID = 3,  // int32 client id, string connection id
  corvane = 4,    // string JSON text of a layer-internal message
  room = 5,       // string room id, string JSON text for that room
  ping = 6,       // int32 client id
};

}  // namespace Corvane
