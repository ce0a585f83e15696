/*
 * Binds a channel to a client slot, sends frames over it directly or through the slot's room loop,
 * and detaches it again. SendData does nothing before Connect or after Disconnect, because both
 * cases leave the socket null.
 */
#include "net/server/ClientInstanceTCP.hpp"

#include "net/server/RoomLoop.hpp"
#include "net/server/detail/SeatRoute.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/NetLog.hpp"

namespace Corvane {

void ClientInstance::TCP::Connect(std::shared_ptr<detail::FrameChannel> channel, bool webSocket) {
  IsTcpSocketConnected = true;
  clientInstance.LastResponseTime = ServerSockets::now();
  socket = std::move(channel);
  tag = ServerSockets::nextChannelTag();
  bytesSeen = 0;
  // The tag is assigned first because the channel receives it here and names itself by it in its
  // reports.
  socket->start(clientInstance.weak_from_this(), tag);
  if (webSocket) ServerSend::WelcomeWebTcp(clientInstance, "Welcome to Server !", clientInstance.id);
  else ServerSend::WelcomeTcp(clientInstance, "Welcome to the server!");
}

void ClientInstance::TCP::SendData(const detail::SharedFrame& frame) {
  if (!socket) return;
  // The task keeps its own reference to the channel, so Disconnect may clear the socket before the
  // loop runs it.
  if (sendLoop) sendLoop->post([channel = socket, frame] { channel->send(frame); });
  else socket->send(frame);
}

void ClientInstance::TCP::Disconnect() {
  auto old = std::move(socket);
  socket.reset();
  if (route) route->retire();
  route.reset();
  sendLoop.reset();
  if (IsTcpSocketConnected) {
    IsTcpSocketConnected = false;
    clientInstance.RemoveProtocol(ConnectionProtocols::TCP);
    NetLog::Log(std::to_string(clientInstance.id) + " has disconnected TCP DISCONNECT  Active Cnt reduced.");
  }
  if (old) old->close();
  tag = 0;
  NetLog::Log(std::to_string(clientInstance.id) + " has disconnected TCP DISCONNECT  END.");
}

}  // namespace Corvane
