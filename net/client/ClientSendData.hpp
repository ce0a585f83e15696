#pragma once
// Builds one JSON frame and hands it to ClientSend by protocol (TCP or UDP; any other
// value sends nothing). Every send is logged as "Json sent :: " with the text, secrets masked.
// Thread safety: main thread only.

#include "net/shared/ClientPackets.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/ServerExtensions.hpp"

#include <string>

namespace Corvane {

class ClientSendData {
 public:
  // Kind 2 (Jsonrecieve).
  static void sendJson(const std::string& rawJson, ConnectionProtocols protocol, const std::string& ip);
  template <class T>
    requires(!std::is_convertible_v<T, std::string>)
  static void sendJson(const T& record, ConnectionProtocols protocol, const std::string& ip) {
    sendJson(ServerExtensions::ToJson(record), protocol, ip);
  }
  // Kind 5 (room_receive): room id, then the text.
  static void sendRoomJson(const std::string& rawJson, const std::string& RoomID, ConnectionProtocols protocol,
                           const std::string& ip);
  template <class T>
    requires(!std::is_convertible_v<T, std::string>)
  static void sendRoomJson(const T& record, const std::string& RoomID, ConnectionProtocols protocol,
                           const std::string& ip) {
    sendRoomJson(ServerExtensions::ToJson(record), RoomID, protocol, ip);
  }
  // Kind 4 (corvane_receive).
  static void sendCorvaneJson(const std::string& rawJson, ConnectionProtocols protocol, const std::string& ip);
};

}  // namespace Corvane
