#pragma once
// Creates a message record to send: its `type` and the sender's connection id are set at
// creation, so no sending code can forget the id. The application passes the session's
// connection id (the one the master server assigned, kept in LocalVariable::serverID).

#include <concepts>
#include <string>
#include <utility>

namespace Velmora::Rummy {

template <class T>
concept OutgoingMessage = requires(T& record) {
  { record.type } -> std::same_as<std::string&>;
  { record.ConnectionId } -> std::same_as<std::string&>;
};

template <OutgoingMessage T>
[[nodiscard]] T makeOutgoing(std::string type, std::string connectionId) {
  T record{};
  record.type = std::move(type);
  record.ConnectionId = std::move(connectionId);
  return record;
}

}  // namespace Velmora::Rummy
