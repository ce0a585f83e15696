#include "net/server/CorvaneServerBinding.hpp"

#include "net/client/CorvaneManager.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/NetLog.hpp"

#include "engine/core/Event.hpp"

namespace Corvane {

namespace {
struct Binding {
  tp::engine::Event<> started;  // raised when the socket server is up
  ServerEvent<>::Id subscription = 0;
};
Binding& binding() {
  static Binding b;
  return b;
}
}  // namespace

void CorvaneServerBinding::install(ServerOptions options) {
  reset();
  binding().subscription = Server::onServerStarted.add([] { binding().started.invoke(); });
  CorvaneManager::serverRole.start = [options](int maxPlayers, int port, const std::string& idPrefix) {
    try {
      Server::Start(maxPlayers, port, idPrefix, options);
    } catch (const std::exception& e) {
      NetLog::Error(std::string("Server could not start :: ") + e.what());
    }
  };
  CorvaneManager::serverRole.close = [] { Server::CloseServer(); };
  CorvaneManager::serverRole.sendToAll = [](const std::string& json) {
    ServerSockets::SendDataToAll(json, ConnectionProtocols::TCP);
  };
  CorvaneManager::serverRole.onServerStarted = &binding().started;
}

void CorvaneServerBinding::attach() {
  reset();
  CorvaneManager::serverRole.start = [](int, int, const std::string&) {};
  CorvaneManager::serverRole.close = [] {};
  CorvaneManager::serverRole.sendToAll = [](const std::string& json) {
    ServerSockets::SendDataToAll(json, ConnectionProtocols::TCP);
  };
}

void CorvaneServerBinding::reset() {
  if (binding().subscription != 0) Server::onServerStarted.remove(binding().subscription);
  binding().subscription = 0;
  binding().started.clear();
  CorvaneManager::serverRole = CorvaneServerRole{};
}

}  // namespace Corvane
