#include "net/client/Client_manager.hpp"

#include "net/client/Client.hpp"
#include "net/client/ConnectionData.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/TCP.hpp"
#include "net/client/UDP.hpp"
#include "net/client/WebTcpClientNode.hpp"
#include "net/client/detail/NetworkCheckerState.hpp"
#include "net/shared/ClientPackets.hpp"
#include "net/shared/FrameLayout.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerPackets.hpp"
#include "net/shared/SharedVariables.hpp"

#include "engine/core/Routine.hpp"
#include "engine/core/Waits.hpp"

#include <exception>

namespace Corvane {

namespace {

constexpr double kSilenceLimit = 5.0;  // seconds without received bytes before a drop

const char* boolText(bool value) { return value ? "True" : "False"; }

std::vector<std::uint8_t> bytesOf(const Packet& packet) {
  const auto span = packet.ToArray();
  return {span.begin(), span.end()};
}

std::uint64_t nextTag() {
  static std::uint64_t tag = 0;  // main thread only
  return ++tag;
}

}  // namespace

Client_manager::Client_manager(ConnectionData& connectionData, const std::string& ip, int port,
                               ConnectionProtocols protocol, const std::string& uniqueClientId)
    : connectionData(connectionData),
      UseProtocol(protocol),
      IP_(ip),
      IP_Address_(ip + ":" + std::to_string(port)),
      port_(port),
      UniqueClientID_(uniqueClientId) {
  NetLog::Log("Unique ID Assigned => " + UniqueClientID_);
  stamp();
}

Client_manager::~Client_manager() { closeNodes(); }

void Client_manager::stamp() { LastMessageRecievedTime_ = NetworkChecker::now(); }

std::string Client_manager::announcedUserId() const {
  return UniqueClientID_.empty() ? connectionData.ServerID : UniqueClientID_;
}

std::string Client_manager::registrationText() const {
  const std::string id = announcedUserId();
  if (!connectionData.LinkSecret.empty()) return id + "_" + connectionData.LinkSecret;
  // A ticket vouches for the signed-in user id only, never for a server-given connection id.
  const std::string& ticket = NetworkChecker::state().SeatTicket;
  if (!ticket.empty() && !UniqueClientID_.empty()) return id + "_" + ticket;
  return id;
}

void Client_manager::Connect() {
  if (state_ == ConnectionState::ended) return;
  ConnectToServer();
  if (!watchLoopStarted_) {
    watchLoopStarted_ = true;
    NetworkChecker::routines().StartCoroutine(watchLoop(weak_from_this()));
  }
}

void Client_manager::closeNodes() {
  try {
    if (tcp) tcp->Disconnect();
    if (webTCP) webTCP->Close();
    if (udp) udp->Disconnect();
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error while closing the connection :: ") + e.what());
  }
  tcp.reset();
  udp.reset();
  webTCP.reset();
  nodeTag_ = nextTag();  // whatever the old nodes still report is ignored from now on
  bytesSeen_ = 0;
}

void Client_manager::ConnectToServer() {
  stamp();
  state_ = ConnectionState::connecting;
  closeNodes();
  NodeSettings settings;
  settings.workers = &NetworkChecker::socketWorkers();
  settings.readBufferSize = static_cast<std::size_t>(NetworkChecker::dataBufferSize());
  settings.maxFrameLength = SharedVariables::maxFrameLength();
  settings.maxSendQueueBytes = SharedVariables::maxSendQueueBytes();
  settings.maxUntakenBytes = SharedVariables::maxSendQueueBytes();  // the same bound both ways
  settings.tls = SharedVariables::clientTls();
  if (UseProtocol == ConnectionProtocols::UDP) {
    myId_ = 0;
    // Without the key of the stream connection's registration the server would not bind
    // this address: the hello waits for it (UdpKeyChanged sends it), and no node is made
    // for a hello the server would refuse.
    if (connectionData.UdpKey.empty()) return;
    udp = std::make_unique<UDP>(weak_from_this(), nodeTag_, settings);
    udp->Connect(IP_, port_, bytesOf(FrameLayout::udpHello(announcedUserId() + "_" + connectionData.UdpKey)));
  } else if (SharedVariables::isWebSocket()) {
    webTCP = std::make_unique<WebTcpClientNode>(weak_from_this(), nodeTag_, settings);
    webTCP->Connect(IP_, port_);
  } else {
    tcp = std::make_unique<TCP>(weak_from_this(), nodeTag_, settings);
    tcp->Connect(IP_, port_);
  }
}

void Client_manager::SendDataToServer(Packet& packet) {
  if (!isConnected()) {
    dropWhileDown();
    return;
  }
  if (UseProtocol == ConnectionProtocols::UDP) {
    if (!udp) return;
    FrameLayout::finishClientDatagram(packet, myId_);
    udp->SendData(bytesOf(packet));
  } else if (webTCP) {
    FrameLayout::finishStreamFrame(packet);
    webTCP->SendData(bytesOf(packet));
  } else if (tcp) {
    FrameLayout::finishStreamFrame(packet);
    tcp->SendData(bytesOf(packet));
  }
}

void Client_manager::WelcomeRecieved(Packet& packet) {
  (void)packet.ReadString();  // the greeting says nothing we need
  myId_ = packet.ReadInt();
  stamp();
  state_ = ConnectionState::connected;
  endOutage("is back");
  auto& shared = NetworkChecker::state();
  // The process-wide id is the slot of the master stream's latest welcome (a reconnect
  // brings a new one). Only DisconnectFromServer clears it: it gates every UDP send of the
  // process, so a datagram connection that reconnects, to the master or to a game server,
  // keeps it and its sends resume as soon as that connection is back.
  if (connectionData.isMasterServerConnection && UseProtocol != ConnectionProtocols::UDP) shared.myId = myId_;
  if (UseProtocol == ConnectionProtocols::TCP) {
    Packet reply(static_cast<std::int32_t>(ClientPackets::welcomeReceived));
    reply.Write(myId_);
    reply.Write(registrationText());
    SendDataToServer(reply);
  }
}

void Client_manager::SetServerID(Packet& packet) {
  myId_ = packet.ReadInt();
  const std::string id = packet.ReadString();
  // Over a stream, a server that takes UDP hands its key after the id (older servers do not).
  const std::string udpKey =
      UseProtocol != ConnectionProtocols::UDP && packet.UnreadLength() > 0 ? packet.ReadString() : "";
  NetLog::Log("Recieved Server ID=> from IP 1 :: " + id);
  const bool master = connectionData.isMasterServerConnection;
  if (id != connectionData.ServerID) {
    connectionData.ServerID = id;
    if (master) NetworkChecker::state().ServerID = id;
    NetLog::Log("Recieved Server ID from IP 2 :: " + id);
  }
  stamp();
  state_ = ConnectionState::registered;
  const bool isReconnect = ConnectCount_ != 0;
  ConnectCount_ = 1;
  auto keepAlive = shared_from_this();  // a handler may drop this connection
  if (!udpKey.empty() && udpKey != connectionData.UdpKey) {
    connectionData.UdpKey = udpKey;
    connectionData.UdpKeyChanged();
  }
  Client::raiseConnected(master, isReconnect);
}

void Client_manager::PingRecieved() {
  Packet answer(static_cast<std::int32_t>(ClientPackets::ping_receive));
  answer.Write(myId_);
  SendDataToServer(answer);
}

void Client_manager::Disconnect() {
  leave(state_ == ConnectionState::ended ? ConnectionState::ended : ConnectionState::idle);
}

void Client_manager::DisconnectFromServer() {
  leave(ConnectionState::ended);
  closeNodes();
  endOutage("ended");
}

void Client_manager::dropWhileDown() {
  // Object sync sends many frames a second: while the connection is down the first dropped
  // one is reported, the rest are counted for the line that ends the outage.
  if (droppedWhileDown_.drop())
    NetLog::Error("Error sending data to server via " + protocolNameText() + " (" + IP_Address_ +
                  " is not connected: frames are dropped until it is back)");
}

void Client_manager::endOutage(const std::string& how) {
  if (const std::uint64_t dropped = droppedWhileDown_.end(); dropped > 0)
    NetLog::Log(protocolNameText() + " connection to " + IP_Address_ + " " + how + ": " + std::to_string(dropped) +
                " frame(s) dropped while it was down");
}

void Client_manager::leave(ConnectionState next) {
  const bool wasUp = isConnected();
  state_ = next;
  if (!wasUp) return;
  closeNodes();
  auto keepAlive = shared_from_this();
  if (connectionData.isMasterServerConnection) {
    Client::raiseDisconnected(true);
    NetLog::Log("Disconnected from Master server.");
  } else {
    Client::raiseDisconnected(false);
    NetLog::Log("Disconnected from Game server.");
  }
}

void Client_manager::onFrame(std::uint64_t tag, std::vector<std::uint8_t>& body) {
  if (tag != nodeTag_) return;
  stamp();
  bytesSeen_ = nodeBytes();
  if (tcp) tcp->taken(body.size());
  if (webTCP) webTCP->taken(body.size());
  Packet packet(std::move(body));
  try {
    const std::int32_t kind = packet.ReadInt();
    if (NetLog::dataLinesEnabled())
      NetLog::Log(std::string(webTCP ? "Recieved Data  WebTCP from IP" : "Recieved Data TCP from IP") + IP_ +
                  " ::: PcketID=> " + std::to_string(kind));
    auto keepAlive = shared_from_this();
    if (kind == static_cast<std::int32_t>(ServerPackets::assign_ID)) SetServerID(packet);
    else if (kind == static_cast<std::int32_t>(ServerPackets::ping)) PingRecieved();
    else NetworkChecker::HandleRecievedpacket(kind, IP_Address_, UseProtocol, packet);
  } catch (const std::exception& e) {
    NetLog::Error("Error :: " + std::string(e.what()) + " (frame from " + IP_Address_ + " abandoned)");
  }
  packet.Dispose();
}

void Client_manager::onNodeOpened(std::uint64_t tag) {
  if (tag != nodeTag_) return;
  if (webTCP) stamp();
}

void Client_manager::onNodeStartFailed(std::uint64_t tag, const std::string& error) {
  if (tag != nodeTag_) return;
  if (state_ == ConnectionState::connecting) state_ = ConnectionState::idle;
  NetLog::Error("Could not start connecting to " + IP_Address_ + " :: " + error);
}

void Client_manager::onNodeConnectFailed(std::uint64_t tag, const std::string& error) {
  if (tag != nodeTag_) return;
  NetLog::Error("Connect to " + IP_Address_ + " failed :: " + error);
}

void Client_manager::onNodeClosed(std::uint64_t tag, const std::string& reason) {
  if (tag != nodeTag_) return;
  NetLog::Error(protocolNameText() + " connection to " + IP_Address_ + " ended :: " + reason);
  Disconnect();
  closeNodes();
}

void Client_manager::onNodeSendFailed(std::uint64_t tag, const std::string& error) {
  if (tag != nodeTag_) return;
  NetLog::Error("Error sending data to server via " + protocolNameText() + ": " + error +
                " (the failures that follow it are counted)");
}

void Client_manager::onNodeSendsResumed(std::uint64_t tag, std::uint64_t failed) {
  if (tag != nodeTag_) return;
  NetLog::Log("Sending to server via " + protocolNameText() + " works again: " + std::to_string(failed) +
              " send(s) had failed in a row");
}

std::string Client_manager::protocolNameText() const {
  // Between nodes, a stream connection is named by the mode its next node is made in.
  const bool webSocket = webTCP || (UseProtocol == ConnectionProtocols::TCP && !tcp && SharedVariables::isWebSocket());
  return webSocket ? "WebSocket" : std::string(protocolName(UseProtocol));
}

std::uint64_t Client_manager::nodeBytes() const {
  if (tcp) return tcp->bytesReceived();
  if (udp) return udp->bytesReceived();
  if (webTCP) return webTCP->bytesReceived();
  return 0;
}

void Client_manager::livenessCheck() {
  // Bytes that did not complete a frame yet (a large frame on its way) count as life too.
  if (const std::uint64_t bytes = nodeBytes(); bytes != bytesSeen_) {
    bytesSeen_ = bytes;
    stamp();
  }
  const bool internet = NetworkChecker::isInternetAvailable();
  if (NetworkChecker::now() - LastMessageRecievedTime_ > kSilenceLimit || !internet) {
    NetLog::Error("Socket Disconnected from check of 5 Sec = > " + IP_Address_ + " Internet=>" + boolText(internet));
    Disconnect();
  }
}

bool Client_manager::reconnectIfIdle() {
  if (state_ != ConnectionState::idle || !NetworkChecker::isInternetAvailable()) return false;
  NetLog::Log("ReConnect Called for IP => " + IP_Address_);
  ConnectToServer();
  return true;
}

tp::engine::Routine Client_manager::watchLoop(std::weak_ptr<Client_manager> weak) {
  using tp::engine::realtime;
  co_await realtime(4.0);
  while (true) {
    if (auto self = weak.lock(); !self || !self->allowReconnect()) co_return;
    else self->livenessCheck();
    co_await realtime(1.0);
    bool reconnected = false;
    if (auto self = weak.lock(); !self || !self->allowReconnect()) co_return;
    else reconnected = self->reconnectIfIdle();
    if (reconnected) co_await realtime(2.0);
    co_await realtime(0.025);
  }
}

}  // namespace Corvane
