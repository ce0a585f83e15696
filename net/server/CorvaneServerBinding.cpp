/*
 * Fills CorvaneManager::serverRole with callbacks that lead to the socket server, and passes the
 * server's events on to the manager. install() wires start, close and sends, while attach() wires
 * sends only and leaves start and close as no-ops. Both begin with reset(), so binding again
 * replaces the earlier subscriptions instead of doubling them.
 */
#include "net/server/CorvaneServerBinding.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/NetLog.hpp"

#include "engine/core/Event.hpp"

namespace Corvane {

namespace {
struct Binding {
  tp::engine::Event<> started;                       // raised when the socket server is up
  tp::engine::Event<const std::string&> registered;  // raised when a client registered
  ServerEvent<>::Id subscription = 0;
  ServerEvent<const std::string&>::Id registeredSubscription = 0;
};

// The static lives until the process ends, so the event pointers placed in serverRole stay valid
// after install() or attach() returns.
Binding& binding() {
  static Binding b;
  return b;
}

// What both ways of binding share: sends and the registration notice.
void bindSends() {
  binding().registeredSubscription =
      Server::onSocketAdded.add([](const std::string& id) { binding().registered.invoke(id); });
  CorvaneManager::serverRole.sendToAll = [](const std::string& json) {
    ServerSockets::SendDataToAll(json, ConnectionProtocols::TCP);
  };
  // Over the stream; a client whose datagram hello registered it before its stream did has
  // only UDP so far.
  CorvaneManager::serverRole.sendTo = [](const std::string& id, const std::string& json) {
    const auto instance = ServerSockets::GetPlayerSocket(id);
    // An id without a registered client is skipped silently.
    if (!instance) return;
    const bool stream = instance->HasProtocol(ConnectionProtocols::TCP);
    ServerSockets::SendDataTo(id, json, stream ? ConnectionProtocols::TCP : ConnectionProtocols::UDP);
  };
  CorvaneManager::serverRole.onClientRegistered = &binding().registered;
}
}  // namespace

void CorvaneServerBinding::install(ServerOptions options) {
  reset();
  binding().subscription = Server::onServerStarted.add([] { binding().started.invoke(); });
  // Options are captured by value because the manager calls this after install() has returned.
  CorvaneManager::serverRole.start = [options](int maxPlayers, int port, const std::string& idPrefix) {
    try {
      Server::Start(maxPlayers, port, idPrefix, options);
    } catch (const std::exception& e) {
      // A failed start ends here as a log entry; the exception does not reach the manager.
      NetLog::Error(std::string("Server could not start :: ") + e.what());
    }
  };
  CorvaneManager::serverRole.close = [] { Server::CloseServer(); };
  CorvaneManager::serverRole.onServerStarted = &binding().started;
  bindSends();
}

void CorvaneServerBinding::attach() {
  reset();
  CorvaneManager::serverRole.start = [](int, int, const std::string&) {};
  CorvaneManager::serverRole.close = [] {};
  bindSends();
}

void CorvaneServerBinding::reset() {
  // Zero stands for no subscription, which makes reset() harmless before the first binding and
  // when repeated.
  if (binding().subscription != 0) Server::onServerStarted.remove(binding().subscription);
  if (binding().registeredSubscription != 0) Server::onSocketAdded.remove(binding().registeredSubscription);
  binding().subscription = 0;
  binding().registeredSubscription = 0;
  binding().started.clear();
  binding().registered.clear();
  CorvaneManager::serverRole = CorvaneServerRole{};
}

}  // namespace Corvane
