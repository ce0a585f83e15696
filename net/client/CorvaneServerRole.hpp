#pragma once
// The server side of the networking layer as the driver component calls it: the server
// library fills this in (CorvaneManager::serverRole) so that a manager set to server mode
// can start, close and send through it.
// Thread safety: main thread only.

#include "engine/core/Event.hpp"

#include <functional>
#include <string>

namespace Corvane {

struct CorvaneServerRole {
  std::function<void(int maxPlayers, int port, const std::string& idPrefix)> start;
  std::function<void()> close;
  std::function<void(const std::string& json)> sendToAll;  // kind 4 over TCP to every client
  // kind 4 to one client (over TCP, or UDP while that is all it has)
  std::function<void(const std::string& connectionId, const std::string& json)> sendTo;
  tp::engine::Event<>* onServerStarted = nullptr;
  tp::engine::Event<const std::string&>* onClientRegistered = nullptr;  // with the client's connection id
};

}  // namespace Corvane
