/*
 * Runs the server's WebSocket side: it owns the acceptor and a map from session id to node, both
 * process-wide. An opened session is posted to the main thread, where it passes the caps, gets a
 * slot and a client instance, and is entered in the map. Sends, pings and closes then look the
 * session up by id. The acceptor must be started before sessions can be admitted, and stopping
 * closes and forgets them all.
 */
#include "net/server/WebTcpClientInstance.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/WebSocketAcceptor.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerPackets.hpp"
#include "net/shared/ThreadManager.hpp"

namespace Corvane {

namespace {

struct WebState {
  std::unique_ptr<detail::WebSocketAcceptor> _server;
  // Keyed by session id, not by the registered id. A node shares ownership of its channel but
  // holds its client instance only weakly.
  std::map<std::string, WebSocketNode> _clients;
};

WebState& web() {
  static WebState s;
  return s;
}

}  // namespace

int WebTcpClientInstance::StartWebSocketServer(boost::asio::io_context& context, const std::string& address, int PORT,
                                               std::shared_ptr<const detail::ChannelLimits> limits) {
  // A restart first drops the former acceptor and its sessions, so two never run side by side.
  StopWebSocketServer();
  auto wake = limits->wake;
  web()._server = std::make_unique<detail::WebSocketAcceptor>(
      context, address, PORT, limits,
      [wake](const std::string& sessionId, std::shared_ptr<detail::FrameChannel> session) {
        // Slots and the map belong to the main thread, so the handler only queues the work. The
        // wake follows the queueing, so that the woken loop finds the task.
        ThreadManager::ExecuteOnMainThread([sessionId, session = std::move(session)] { onOpened(sessionId, session); });
        if (wake) wake();
      },
      [](const std::string& line) { ThreadManager::ExecuteOnMainThread([line] { NetLog::Error(line); }); });
  return web()._server->port();
}

void WebTcpClientInstance::StopWebSocketServer() {
  for (auto& [id, node] : web()._clients) {
    if (node.session) node.session->close();
  }
  web()._clients.clear();
  if (web()._server) web()._server->stop();
  web()._server.reset();
}

void WebTcpClientInstance::onOpened(const std::string& sessionId,
                                    const std::shared_ptr<detail::FrameChannel>& session) {
  // An open queued before a stop can run after it; its channel is closed here and takes no slot.
  if (!ServerSockets::isServerRunning() || !web()._server) {
    session->close();
    return;
  }
  // A refused session has already been closed and counted by admit.
  if (!ServerSockets::admit(*session)) return;
  // Scanning before the slot is chosen lets slots of dead instances be reused for this session.
  ServerSockets::ScanIfDue();
  const std::int32_t slot = ServerSockets::GetEmptySocketSlotIndex();
  auto instance = std::make_shared<ClientInstance>(slot);
  instance->WebTcpSessionID = sessionId;
  instance->IP = session->remoteEndPoint();
  ServerSockets::setClient(slot, instance);
  // Slot and map entry are in place before Connect gets the channel, so lookups by either already
  // succeed.
  AddClient(sessionId, WebSocketNode{"", slot, instance, session});
  instance->tcp->Connect(session, true);
  ServerSockets::awaitRegistration(instance);
}

void WebTcpClientInstance::AddClient(const std::string& sessionId, WebSocketNode client) {
  web()._clients[sessionId] = std::move(client);
}

void WebTcpClientInstance::RemoveClient(const std::string& sessionId) {
  // Removing an unknown id does nothing and logs nothing, so repeated calls are harmless.
  if (web()._clients.erase(sessionId) != 0) NetLog::Log("Client disconnected: " + sessionId);
}

void WebTcpClientInstance::SendToClient(const detail::SharedFrame& message, const std::string& sessionId) {
  auto it = web()._clients.find(sessionId);
  if (it == web()._clients.end() || !it->second.session) return;
  it->second.session->send(message);
}

void WebTcpClientInstance::SendToAll(const detail::SharedFrame& message) {
  for (auto& [id, node] : web()._clients) {
    if (node.session) node.session->send(message);
  }
}

void WebTcpClientInstance::CloseClient(const std::string& sessionId) {
  auto it = web()._clients.find(sessionId);
  if (it == web()._clients.end()) return;
  if (it->second.session) it->second.session->close();
  // Erases by id rather than through the iterator, which holds even if the entry has gone
  // meanwhile.
  RemoveClient(sessionId);
}

void WebTcpClientInstance::SendPing(const std::string& sessionId) {
  auto it = web()._clients.find(sessionId);
  if (it == web()._clients.end()) return;
  Packet ping(static_cast<std::int32_t>(ServerPackets::ping));
  // The ping carries the slot number: a session in slot 3 is sent 3.
  ping.Write(it->second.myID);
  SendToClient(ServerSend::Frame(ping), sessionId);
}

bool WebTcpClientInstance::hasClient(const std::string& sessionId) { return web()._clients.count(sessionId) != 0; }
std::size_t WebTcpClientInstance::clientCount() { return web()._clients.size(); }

void WebTcpClientInstance::reset() { StopWebSocketServer(); }

}  // namespace Corvane
