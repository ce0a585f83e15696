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
  tp::engine::Event<>* onServerStarted = nullptr;
};

}  // namespace Corvane
