#include "net/server/ClientInstance.hpp"

#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/ClientInstanceUDP.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/WebTcpClientInstance.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerPackets.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/core/Waits.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace Corvane {

ClientInstance::ClientInstance(std::int32_t clientId)
    : id(clientId),
      tcp(std::make_unique<TCP>(*this)),
      udp(std::make_unique<UDP>(*this)),
      LastResponseTime(ServerSockets::now()) {}

ClientInstance::~ClientInstance() {
  if (tcp->socket) tcp->socket->close();
}

void ClientInstance::AddProtocol(ConnectionProtocols protocol) {
  if (!HasProtocol(protocol)) ConnectedProtocols.push_back(protocol);
  if (!isPingCalled && !disposed) {
    isPingCalled = true;
    pings_ = ServerSockets::routineOwner().StartCoroutine(pingLoop(weak_from_this()));
  }
}

void ClientInstance::RemoveProtocol(ConnectionProtocols protocol) { std::erase(ConnectedProtocols, protocol); }

bool ClientInstance::HasProtocol(ConnectionProtocols protocol) const {
  return std::find(ConnectedProtocols.begin(), ConnectedProtocols.end(), protocol) != ConnectedProtocols.end();
}

// The first ping falls due a second after registration, each next one half a second after
// the last (the pace of ServerSockets::takePingTurn may move a turn later, so that pings that
// would fall due together are spread). A due ping rides with the next frame to the client
// (sendDuePing); when none has come kPingRideSeconds later, it leaves alone then. So the rate
// stays two a second and no ping leaves more than a quarter of a second after it fell due.
// A client whose stream a room loop batches gets his room frames from that loop, not through
// ServerSend: at the due time the stream ping is armed for the loop to take (RidingPing).
tp::engine::Routine ClientInstance::pingLoop(std::weak_ptr<ClientInstance> weak) {
  double due = ServerSockets::now() + kFirstPingSeconds + ServerSockets::takePingTurn();
  // A player is seated on his room's loop just after he registers, so the first turn cannot
  // tell yet: it looks again at the due time.
  bool firstTurn = true;
  for (;;) {
    bool streamOnLoop = false;
    if (auto self = weak.lock()) {
      self->pingDueAt_ = due;
      streamOnLoop = self->tcp->sendLoop != nullptr;
    }
    if (streamOnLoop || std::exchange(firstTurn, false)) {
      co_await tp::engine::realtime(due - ServerSockets::now());
      // Unless a frame the main thread sent took it already (the wait may end a hair before
      // `due` on the clock, so the owed ping is told by its due time, not by the clock).
      if (auto self = weak.lock(); self && !self->disposed && self->tcp->sendLoop && self->pingDueAt_ == due) {
        self->armRidingPing();
      }
    }
    co_await tp::engine::realtime(due + kPingRideSeconds - ServerSockets::now());
    {
      auto self = weak.lock();
      if (!self || self->disposed || self->ConnectedProtocols.empty()) {
        if (self) {
          self->isPingCalled = false;
          self->pingDueAt_ = std::numeric_limits<double>::infinity();
        }
        co_return;
      }
      if (self->pingDueAt_ <= ServerSockets::now()) self->sendPing();  // nothing came to ride with
    }
    // After a stall the next ping falls due now, not in a burst of the ones missed.
    due = std::max(due + kPingIntervalSeconds + ServerSockets::takePingTurn(), ServerSockets::now());
  }
}

void ClientInstance::sendDuePing() {
  // Asked for every frame sent: the frame's start time will do (no clock read per send).
  if (pingDueAt_ <= ServerSockets::frameNow()) sendPing();
}

const detail::SharedFrame& ClientInstance::pingFrame() {
  if (!pingFrame_) {
    Packet ping(static_cast<std::int32_t>(ServerPackets::ping));
    ping.Write(id);
    pingFrame_ = ServerSend::Frame(ping);
  }
  return pingFrame_;
}

const std::shared_ptr<detail::RidingPing>& ClientInstance::ridingPing() {
  if (!ridingPing_) ridingPing_ = std::make_shared<detail::RidingPing>(pingFrame());
  return ridingPing_;
}

void ClientInstance::armRidingPing() {
  ridingPingArmed_ = true;
  ridingPing()->arm();
}

void ClientInstance::sendPing() {
  pingDueAt_ = std::numeric_limits<double>::infinity();
  // The stream's ping is owed unless the room loop took it into one of its writes.
  const bool streamPingOwed = !std::exchange(ridingPingArmed_, false) || ridingPing_->take();
  for (ConnectionProtocols protocol : ConnectedProtocols) {
    if (protocol == ConnectionProtocols::TCP && !streamPingOwed) continue;
    ServerSend::Send(this, pingFrame(), protocol);
  }
}

void ClientInstance::refreshLife() {
  if (tcp->socket) {
    const std::uint64_t bytes = tcp->socket->bytesReceived();
    if (bytes != tcp->bytesSeen) {
      tcp->bytesSeen = bytes;
      LastResponseTime = ServerSockets::now();
    }
  }
  udp->refreshLife();
}

bool ClientInstance::isSocketActive() {
  refreshLife();
  return ServerSockets::now() - LastResponseTime <= kSilenceLimit;
}

void ClientInstance::GhostCheck(bool probe) {
  if (disposed) return;
  try {
    if (tcp->socket && !tcp->isLive() && !udp->IsUDPSocketConnected) {
      Disconnect();
      NetLog::Log("Ghost Check Called for ID" + std::to_string(id) + " NOT connected --XXXXXXX--");
      return;
    }
    if (!isSocketActive()) {
      Disconnect();
      NetLog::Log("Ghost Check Called for ID" + std::to_string(id) + " NOT connected TIME OUT --XXXXXXX--");
      return;
    }
    if (!probe) return;
    if (tcp->isLive()) {
      Packet packet(static_cast<std::int32_t>(ServerPackets::corvane));
      packet.Write(R"({"type":"PING","ConnectionId":""})");
      ServerSend::Send(this, packet, ConnectionProtocols::TCP);
    }
    if (udp->IsUDPSocketConnected && udp->_UdpListener && !udp->_UdpListener->writable()) Disconnect();
  } catch (const std::exception& e) {
    NetLog::Error("ERROR in ghost check for ID=" + std::to_string(id) + " :: " + e.what());
  }
}

void ClientInstance::Disconnect() {
  if (disposed) return;
  ConnectedProtocols.clear();
  ServerSockets::settlePending(*this);
  const std::string registered = ServerId.substr(0, ServerId.find('_'));
  ServerSockets::RemoveSocket(registered, this);
  tcp->Disconnect();
  udp->Disconnect();
  if (!WebTcpSessionID.empty()) WebTcpClientInstance::CloseClient(WebTcpSessionID);
  IP.clear();
  NetLog::Log("has disconnected END player--->> " + std::to_string(id) + " With ID => " + ServerId);
  ServerId.clear();
  disposed = true;
  ServerSockets::slotDisposed(id);
}

void ClientInstance::onFrame(std::uint64_t tag, std::vector<std::uint8_t>& body) {
  if (disposed) return;
  if (tag != 0 && tag == udp->tag) {
    // A room datagram its loop handed back (a room elsewhere): routed as any datagram.
    udp->HandleData(body);
    return;
  }
  if (tag != tcp->tag) return;
  LastResponseTime = ServerSockets::frameNow();
  if (tcp->socket) tcp->bytesSeen = tcp->socket->bytesReceived();
  Packet packet(std::move(body));  // the queue lets go of the body after this call
  try {
    ServerSockets::route(id, packet);
  } catch (const PacketReadError& e) {
    NetLog::Error(std::string("Error reading frame of client ") + std::to_string(id) + " :: " + e.what());
  }
}

void ClientInstance::onChannelClosed(std::uint64_t tag, const std::string& reason) {
  if (disposed || tag != tcp->tag) return;
  NetLog::Log("Client " + std::to_string(id) + " stream ended: " + reason);
  Disconnect();
}

}  // namespace Corvane
