#include "net/server/ServerSockets.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/ClientInstanceUDP.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerHandle.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/WebTcpClientInstance.hpp"
#include "net/server/detail/DatagramSeats.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/server/detail/HandshakeHeapTrim.hpp"
#include "net/server/detail/PendingConnections.hpp"
#include "net/server/detail/RefusalLog.hpp"
#include "net/server/detail/SendBatch.hpp"
#include "net/server/detail/ServerWorkers.hpp"
#include "net/server/detail/TcpAcceptor.hpp"
#include "net/shared/detail/TlsContext.hpp"
#include "net/shared/FrameLayout.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerPackets.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/core/Waits.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <functional>
#include <numeric>
#include <queue>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace Corvane {

namespace {

struct State {
  // First, so that it is destroyed last: every socket object below needs its context.
  std::unique_ptr<detail::ServerWorkers> workers;
  int MaxPlayers = 0;
  int Port = 0;
  std::string idPrefix;
  // Slot i lives at clients[i]; clients[0] is never used.
  std::vector<std::shared_ptr<ClientInstance>> clients;
  // The empty and disposed slots, lowest first, so that accepting costs a heap step, not a
  // walk over the slots. An entry whose slot has been taken since is dropped when met.
  std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> freeSlots;
  // Where the ghost sweep that comes with each accept goes on (see sweepForGhosts).
  std::size_t ghostSweepAt = 1;
  std::map<std::int32_t, ServerSockets::PacketHandler> packetHandlers;
  double LastScanTime = 0;
  double ScanTimeSpan = 120.0;
  std::unordered_map<std::string, std::shared_ptr<ClientInstance>> ClientSocketsDict;
  bool isServerRunning = false;
  std::int32_t ServerIDCnt = 1;
  ServerOptions options;
  std::unique_ptr<tp::engine::RoutineOwner> routines;
  std::shared_ptr<detail::ChannelLimits> limits;
  std::shared_ptr<ClientInstance> currentClient;  // the slot whose frame is being handled
  std::uint64_t channelTags = 0;
  bool handlingFrame = false;
  bool currentOverDatagram = false;  // the frame being handled came over UDP
  double pingDue = 0;                // engine clock seconds: when the next ping would leave at the pace
  std::unique_ptr<detail::TcpAcceptor> tcpListener;
  std::shared_ptr<detail::DatagramSocket> udpListener;
  std::shared_ptr<detail::DatagramSeats> datagramSeats;  // the seated players' direct path
  detail::RefusalLog refusals;
  detail::PendingConnections pending;
};

State& state() {
  static State s;
  return s;
}

// Whether `proof` is `secret` (never when no secret is set), compared in constant time.
bool sameSecret(const std::string& proof, const std::string& secret) {
  return !secret.empty() && proof.size() == secret.size() &&
         CRYPTO_memcmp(proof.data(), secret.data(), secret.size()) == 0;
}

// 16 random bytes as 32 hexadecimal digits.
std::string randomUdpKey() {
  std::array<unsigned char, 16> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
    throw std::runtime_error("no random bytes for a UDP key");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 15];
  }
  return key;
}

tp::engine::Routine refusalSummaries() {
  for (;;) {
    co_await tp::engine::realtime(1.0);  // the summary goes out within a second of its interval's end
    state().refusals.flush(ServerSockets::now());
  }
}

// Closes each connection that has not registered in time, once a second.
tp::engine::Routine registrationDeadlines() {
  for (;;) {
    co_await tp::engine::realtime(1.0);
    for (const auto& instance : state().pending.expired(ServerSockets::now())) {
      ServerSockets::noteRefused("a connection from " + instance->IP + " that did not register within " +
                                 std::to_string(static_cast<int>(state().pending.limits().registerTimeout)) + " s");
      instance->Disconnect();
    }
  }
}

struct SenderScope {
  SenderScope(std::shared_ptr<ClientInstance> instance, bool overDatagram)
      : saved(std::exchange(state().currentClient, std::move(instance))),
        savedHandling(state().handlingFrame),
        savedDatagram(std::exchange(state().currentOverDatagram, overDatagram)) {
    state().handlingFrame = true;
  }
  ~SenderScope() {
    state().currentClient = std::move(saved);
    state().handlingFrame = savedHandling;
    state().currentOverDatagram = savedDatagram;
  }
  std::shared_ptr<ClientInstance> saved;
  bool savedHandling;
  bool savedDatagram;
};

}  // namespace

void ServerSockets::Start(int _maxPlayers, int _port, const std::string& idPrefix, const ServerOptions& options) {
  if (options.loop == nullptr) throw std::runtime_error("the socket server needs a frame loop");
  // Unusable certificate or key files stop the start before anything is opened.
  auto tls = options.tls.enabled ? detail::makeServerTlsContext(options.tls) : nullptr;
  CloseServer();
  State& s = state();
  s.options = options;
  s.idPrefix = idPrefix;
  s.LastScanTime = options.loop->clock().now();
  s.ScanTimeSpan = 120.0;
  s.MaxPlayers = _maxPlayers;
  s.Port = _port;
  s.routines = std::make_unique<tp::engine::RoutineOwner>(options.loop->routines());
  NetLog::Log("Starting server... for max players " + std::to_string(_maxPlayers));
  s.clients.assign(static_cast<std::size_t>(std::max(0, _maxPlayers)) + 1, nullptr);
  std::vector<std::int32_t> allFree(s.clients.size() - 1);
  std::iota(allFree.begin(), allFree.end(), 1);
  s.freeSlots = decltype(s.freeSlots)(std::greater<>(), std::move(allFree));
  s.ghostSweepAt = 1;
  s.packetHandlers = {
      {static_cast<std::int32_t>(ServerPackets::welcome), &ServerHandle::WelcomeReceived},
      {static_cast<std::int32_t>(ServerPackets::Json), &ServerHandle::JsonReceived},
      {static_cast<std::int32_t>(ServerPackets::corvane), &ServerHandle::CorvaneJsonReceived},
      {static_cast<std::int32_t>(ServerPackets::room), &ServerHandle::JsonReceivedForRoom},
      {static_cast<std::int32_t>(ServerPackets::ping), &ServerHandle::PINGHandle},
  };
  NetLog::Log("Initialized packets.");

  auto limits = std::make_shared<detail::ChannelLimits>();
  limits->maxFrameLength = SharedVariables::maxFrameLength();
  limits->maxSendQueueBytes = options.maxSendQueueBytes;
  limits->maxFrameBeforeRegistration = options.maxFrameBeforeRegistration;
  limits->readBufferSize = ClientInstance::dataBufferSize;
  limits->handshakeTimeoutSeconds = options.registerTimeoutSeconds;
  if (tls) limits->heapTrim = std::make_shared<detail::HandshakeHeapTrim>();
  limits->tls = std::move(tls);
  s.workers = std::make_unique<detail::ServerWorkers>(options.workerThreads);
  auto& context = s.workers->context();
  // A batch's gathered writes go to the workers so that their system calls do not hold up
  // the rooms' one thread; with room loops, each loop (a core of its own) makes its own.
  limits->writeOnWorkers = !s.workers->onMainThread() && options.roomLoops <= 1;
  if (options.wake && !s.workers->onMainThread()) {
    // A worker wakes the main loop once per pass of ready sockets rather than once per read:
    // the wake is posted behind the completions of that pass.
    limits->wake = [&context, wake = options.wake, posted = std::make_shared<std::atomic<bool>>(false)] {
      if (posted->exchange(true)) return;
      boost::asio::post(context, [wake, posted] {
        posted->store(false);
        wake();
      });
    };
  }
  s.limits = limits;
  auto logError = [](const std::string& line) { ThreadManager::ExecuteOnMainThread([line] { NetLog::Error(line); }); };

  if (SharedVariables::isWebSocket()) {
    s.Port = WebTcpClientInstance::StartWebSocketServer(context, options.bindAddress, _port, limits);
    NetLog::Log("Server started on WebSocket PORT => " + std::to_string(s.Port));
  } else {
    s.tcpListener = std::make_unique<detail::TcpAcceptor>(
        context, options.bindAddress, _port, limits,
        [wake = options.wake](std::shared_ptr<detail::FrameChannel> channel) {
          ThreadManager::ExecuteOnMainThread([channel = std::move(channel)] { acceptStream(channel); });
          if (wake) wake();
        },
        logError);
    s.Port = s.tcpListener->port();
  }
  if (SharedVariables::isUDP()) {
    // With room loops, a seated player's room datagrams go from the receive side straight to
    // his room's loop; the rest to the main thread.
    if (options.roomLoops > 1)
      s.datagramSeats = std::make_shared<detail::DatagramSeats>(limits->maxFrameLength, options.wake);
    s.udpListener = std::make_shared<detail::DatagramSocket>(
        context, options.bindAddress, s.Port,
        [wake = options.wake, seats = s.datagramSeats](const std::string& source, std::span<const std::uint8_t> bytes) {
          if (seats && seats->take(source, bytes)) return;
          ThreadManager::ExecuteOnMainThread(
              [source, datagram = std::vector<std::uint8_t>(bytes.begin(), bytes.end())]() mutable {
                onDatagram(source, datagram);
              });
          if (wake) wake();
        },
        [](const std::string& destination, const std::string& error) {
          ThreadManager::ExecuteOnMainThread([destination, error] {
            NetLog::Error("Error sending data to " + destination + " via UDP:" + error);
            for (auto& instance : state().clients) {
              if (instance && !instance->disposed && instance->udp->endPoint == destination)
                instance->udp->Disconnect();
            }
          });
        });
    if (s.datagramSeats) {
      s.datagramSeats->attach(
          [socket = std::weak_ptr<detail::DatagramSocket>(s.udpListener)](std::function<void()> action) {
            if (auto open = socket.lock()) open->onReceiveSide(std::move(action));
          });
    }
  }
  s.pingDue = 0;
  s.refusals = detail::RefusalLog{};
  s.pending = detail::PendingConnections(detail::PendingLimits{
      options.maxPendingConnections, options.maxPendingPerAddress, options.registerTimeoutSeconds});
  s.routines->StartCoroutine(refusalSummaries());
  s.routines->StartCoroutine(registrationDeadlines());
  s.isServerRunning = true;
  NetLog::Log("Server started on port" + std::to_string(s.Port));
  Server::onServerStarted.invoke();
}

void ServerSockets::CloseServer() {
  State& s = state();
  s.isServerRunning = false;
  // What an open send batch holds for this server's channels leaves while their context lives.
  detail::SendBatch::flushJoined();
  if (s.tcpListener) {
    s.tcpListener->stop();
    NetLog::Log("***** TCP Server Closed *****");
  }
  if (s.udpListener) {
    s.udpListener->stop();
    NetLog::Log("***** UDP Server Closed *****");
  }
  // Dropping the slots closes every client's sockets and ends their ping loops.
  auto clients = std::move(s.clients);
  s.clients.clear();
  for (auto& instance : clients) {
    if (instance) {
      if (instance->tcp->socket) instance->tcp->socket->close();
      instance->disposed = true;
    }
  }
  clients.clear();
  s.freeSlots = {};
  s.ClientSocketsDict.clear();
  s.pending = detail::PendingConnections{};
  WebTcpClientInstance::StopWebSocketServer();
  s.routines.reset();
  s.tcpListener.reset();
  s.udpListener.reset();
  s.datagramSeats.reset();
  s.workers.reset();  // joins the workers; every socket is gone after this
  s.limits.reset();
}

void ServerSockets::reset() {
  CloseServer();
  state().ServerIDCnt = 1;
  state().MaxPlayers = 0;
  state().Port = 0;
  state().idPrefix.clear();
  state().packetHandlers.clear();
  state().currentClient.reset();
}

void ServerSockets::SendDataTo(const std::string& PlayerID, const std::string& Data, ConnectionProtocols protocol) {
  try {
    auto instance = GetPlayerSocket(PlayerID);
    if (!instance) return;
    Packet packet(static_cast<std::int32_t>(ServerPackets::corvane));
    packet.Write(Data);
    ServerSend::Send(instance.get(), packet, protocol);
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error in SendTo :: ") + e.what());
  }
}

void ServerSockets::SendDataToAll(const std::string& Data, ConnectionProtocols protocol) {
  try {
    Packet packet(static_cast<std::int32_t>(ServerPackets::corvane));
    packet.Write(Data);
    const auto frame = ServerSend::Frame(packet);
    for (auto& [id, instance] : state().ClientSocketsDict) ServerSend::Send(instance.get(), frame, protocol);
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error in SendToAll :: ") + e.what());
  }
}

void ServerSockets::SendServerID(const std::string& PlayerID, std::int32_t SocID, ConnectionProtocols protocol) {
  auto instance = GetPlayerSocket(PlayerID);
  if (!instance) return;
  Packet packet(static_cast<std::int32_t>(ServerPackets::assign_ID));
  packet.Write(SocID);
  packet.Write(PlayerID);
  // The UDP key goes over the stream only: it proves a later UDP hello came from this owner.
  if (protocol == ConnectionProtocols::TCP && !instance->udpKey.empty()) packet.Write(instance->udpKey);
  ServerSend::Send(instance.get(), packet, protocol);
}

std::shared_ptr<ClientInstance> ServerSockets::GetPlayerSocket(const std::string& ID) {
  auto& dict = state().ClientSocketsDict;
  auto it = dict.find(ID);
  return it == dict.end() ? nullptr : it->second;
}

std::vector<std::string> ServerSockets::GetAllplayrIDs() {
  std::vector<std::string> ids;
  ids.reserve(state().ClientSocketsDict.size());
  for (auto& [id, instance] : state().ClientSocketsDict) ids.push_back(id);
  return ids;
}

namespace {

// How a registration met the player's earlier one.
enum class Arrival {
  newPlayer,      // no earlier registration (or it was replaced): register this slot
  protocolAdded,  // the earlier slot took this protocol too (or announced itself again): done
};

// Only a connection that presented the link secret may take over a master link's id.
bool takesOverMasterLink(const ClientInstance& instance, const std::string& ID) {
  auto existing = ServerSockets::GetPlayerSocket(ID);
  return existing && existing.get() != &instance && existing->isMasterLink && !instance.isMasterLink;
}

// Meets the player's earlier registration, if any, with this slot's.
Arrival meetEarlierRegistration(const std::shared_ptr<ClientInstance>& instance, const std::string& ID,
                                ConnectionProtocols Protocol) {
  auto existing = ServerSockets::GetPlayerSocket(ID);
  if (!existing) return Arrival::newPlayer;
  try {
    if (!existing->HasProtocol(Protocol)) {
      NetLog::Log("Player :: " + ID + " Added For Protocol " + std::string(protocolName(Protocol)));
      existing->AddProtocol(Protocol);
      ServerSockets::SendServerID(ID, existing->id, Protocol);
      return Arrival::protocolAdded;
    }
    if (existing == instance) {
      // The same slot announced itself again (a fresh UDP hello from the same player):
      // nothing to replace, only confirm the id.
      ServerSockets::SendServerID(ID, existing->id, Protocol);
      return Arrival::protocolAdded;
    }
    // A second connection of the same player over a protocol he already uses replaces the first.
    existing->Disconnect();
    ServerSockets::RemoveSocket(ID, existing.get());
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Sock Replace Error :: ") + e.what());
  }
  return Arrival::newPlayer;
}

}  // namespace

std::string ServerSockets::generatedConnectionId() {
  State& s = state();
  std::string ID;
  do {  // skip counter values someone is already registered under
    ID = s.idPrefix + std::to_string(s.ServerIDCnt);
    s.ServerIDCnt += 1;
    if (s.ServerIDCnt > 999998) s.ServerIDCnt = 1001;
  } while (s.ClientSocketsDict.count(ID) != 0);
  return ID;
}

void ServerSockets::registerSlot(const std::shared_ptr<ClientInstance>& instance, const std::string& ID,
                                 ConnectionProtocols Protocol) {
  state().ClientSocketsDict[ID] = instance;
  state().pending.settle(*instance);
  if (instance->tcp->socket) instance->tcp->socket->registered();
  instance->AddProtocol(Protocol);
  if (ID.empty()) return;
  if (Protocol == ConnectionProtocols::TCP && !instance->isMasterLink) instance->udpKey = randomUdpKey();
  Packet serverId(static_cast<std::int32_t>(ServerPackets::corvane));
  serverId.Write(std::string(R"({"type":"serverid","ConnectionId":")") + ID + "\"}");
  ServerSend::Send(instance.get(), serverId, Protocol);
  SendServerID(ID, instance->id, Protocol);
  NetLog::Log("Player Added with ID :: " + ID);
}

void ServerSockets::OnSocketADDED(std::int32_t socId, std::string ID, ConnectionProtocols Protocol) {
  NetLog::Log("New Connect 1 For ID => " + ID + " slot " + std::to_string(socId) + " protocol " +
              std::string(protocolName(Protocol)));
  auto instance = client(socId);
  if (!instance || instance->disposed) return;
  if (takesOverMasterLink(*instance, ID)) {
    NetLog::Error("Refused registration of " + ID + " on slot " + std::to_string(socId) +
                  ": the id belongs to a master link");
    instance->Disconnect();
    return;
  }
  instance->ServerId = ID;
  const Arrival arrival = meetEarlierRegistration(instance, ID, Protocol);
  if (arrival == Arrival::protocolAdded) return;
  if (ID == "needID") {
    ID = generatedConnectionId();
    instance->ServerId = ID;
  }
  registerSlot(instance, ID, Protocol);
  Server::onSocketAdded.invoke(ID);
}

void ServerSockets::RemoveSocket(const std::string& ID) {
  auto& dict = state().ClientSocketsDict;
  auto it = dict.find(ID);
  if (it == dict.end()) return;
  NetLog::Log("Player + " + ID + " Removed from SocketDict");
  dict.erase(it);
  Server::onSocketRemove.invoke(ID);
}

void ServerSockets::RemoveSocket(const std::string& ID, const ClientInstance* owner) {
  auto& dict = state().ClientSocketsDict;
  auto it = dict.find(ID);
  if (it == dict.end() || it->second.get() != owner) return;
  RemoveSocket(ID);
}

std::int32_t ServerSockets::GetEmptySocketSlotIndex() {
  const std::int32_t slot = findSlot(false);
  if (slot <= state().MaxPlayers) NetLog::Log("Empty slot index => " + std::to_string(slot));
  else NetLog::Log("Empty slot not found  index => " + std::to_string(slot));
  return slot;
}

std::int32_t ServerSockets::findSlot(bool scanned) {
  if (!scanned) sweepForGhosts(kGhostChecksPerAccept);
  State& s = state();
  while (!s.freeSlots.empty()) {
    // The lowest entry stays until a later look finds its slot taken, so a slot asked for
    // and not filled is not lost.
    const auto slot = static_cast<std::size_t>(s.freeSlots.top());
    if (slot < s.clients.size() && (!s.clients[slot] || s.clients[slot]->disposed))
      return static_cast<std::int32_t>(slot);
    s.freeSlots.pop();
  }
  s.clients.push_back(nullptr);
  return static_cast<std::int32_t>(s.clients.size() - 1);
}

void ServerSockets::sweepForGhosts(std::size_t slots) {
  State& s = state();
  if (s.clients.size() <= 1) return;
  for (std::size_t n = 0; n < slots; ++n) {
    if (s.ghostSweepAt >= s.clients.size()) s.ghostSweepAt = 1;
    // A copy: a ghost's Disconnect tells listeners, which may change the slot table.
    auto instance = s.clients[s.ghostSweepAt++];
    if (instance && !instance->disposed) instance->GhostCheck(false);
  }
}

void ServerSockets::slotDisposed(std::int32_t slot) {
  State& s = state();
  if (slot > 0 && static_cast<std::size_t>(slot) < s.clients.size()) s.freeSlots.push(slot);
}

void ServerSockets::setClient(std::int32_t slot, std::shared_ptr<ClientInstance> instance) {
  auto& clients = state().clients;
  if (slot <= 0) return;
  if (static_cast<std::size_t>(slot) >= clients.size()) clients.resize(static_cast<std::size_t>(slot) + 1);
  clients[static_cast<std::size_t>(slot)] = std::move(instance);
}

std::shared_ptr<ClientInstance> ServerSockets::client(std::int32_t slot) {
  auto& clients = state().clients;
  if (slot <= 0 || static_cast<std::size_t>(slot) >= clients.size()) return nullptr;
  return clients[static_cast<std::size_t>(slot)];
}

std::size_t ServerSockets::slotCount() { return state().clients.empty() ? 0 : state().clients.size() - 1; }
std::size_t ServerSockets::registeredCount() { return state().ClientSocketsDict.size(); }

double ServerSockets::takePingTurn() {
  State& s = state();
  // Each client needs two pings a second; the pace allows four times that, in bursts of
  // 5 ms worth (16 at least), short enough not to hold a relayed frame up noticeably.
  // pingDue is when the next ping would leave at the pace; a ping may run ahead of it by
  // the burst, and one beyond the burst waits until its turn.
  const double rate = std::max(4000.0, 4.0 * static_cast<double>(s.ClientSocketsDict.size()));
  const double ahead = std::max(16.0, rate * 0.005) / rate;
  const double t = now();
  s.pingDue = std::max(s.pingDue, t);
  const double wait = std::max(0.0, s.pingDue - ahead - t);
  s.pingDue += 1.0 / rate;
  return wait;
}

bool ServerSockets::socketsOnMainThread() { return state().workers && state().workers->onMainThread(); }

bool ServerSockets::runSocketWork(std::chrono::steady_clock::time_point until) {
  return socketsOnMainThread() && state().workers->runReady(until) > 0;
}

bool ServerSockets::runReadySocketWork() { return socketsOnMainThread() && state().workers->passReadyNow() > 0; }

std::function<void()> ServerSockets::mainWaker() {
  State& s = state();
  if (!s.workers) return {};
  if (s.workers->onMainThread()) {
    // The main thread waits in its sockets: any completion ends the wait.
    return [&context = s.workers->context()] { boost::asio::post(context, [] {}); };
  }
  return s.limits ? s.limits->wake : std::function<void()>{};
}

bool ServerSockets::ScanIfDue() {
  State& s = state();
  if (now() - s.LastScanTime <= s.ScanTimeSpan) return false;
  NetLog::Log("Scanning all connection !!!!!!!!!!!!!!!!!");
  s.LastScanTime = now();
  const std::size_t last = std::min(s.clients.size(), static_cast<std::size_t>(s.MaxPlayers) + 1);
  for (std::size_t i = 1; i < last; ++i) {
    auto instance = s.clients[i];
    if (instance && !instance->disposed) instance->GhostCheck(true);
  }
  return true;
}

void ServerSockets::acceptStream(const std::shared_ptr<detail::FrameChannel>& channel) {
  State& s = state();
  if (!s.isServerRunning) {
    channel->close();
    return;
  }
  NetLog::Log("Incoming TCP connection from " + channel->remoteEndPoint());
  if (!admit(*channel)) return;
  const bool scanned = ScanIfDue();
  const std::int32_t slot = findSlot(scanned);
  if (s.options.traceMessages) NetLog::Log("Checking slot  " + std::to_string(slot));
  auto instance = std::make_shared<ClientInstance>(slot);
  setClient(slot, instance);
  instance->tcp->Connect(channel, false);
  instance->IP = channel->remoteEndPoint();
  awaitRegistration(instance);
}

void ServerSockets::awaitRegistration(const std::shared_ptr<ClientInstance>& instance) {
  state().pending.add(instance, instance->IP, now());
}

bool ServerSockets::admit(detail::FrameChannel& channel) {
  State& s = state();
  std::optional<std::string> refusal = s.pending.refusal(channel.remoteEndPoint());
  const std::size_t inUse = s.ClientSocketsDict.size() + s.pending.size();
  if (!refusal && inUse >= static_cast<std::size_t>(std::max(0, s.MaxPlayers)) + s.pending.limits().maxPending)
    refusal =
        "all " + std::to_string(inUse) + " connections of " + std::to_string(s.MaxPlayers) + " players are in use";
  if (!refusal) return true;
  channel.close();
  noteRefused("a connection from " + channel.remoteEndPoint() + ": " + *refusal);
  return false;
}

void ServerSockets::settlePending(const ClientInstance& instance) { state().pending.settle(instance); }

void ServerSockets::onDatagram(const std::string& source, std::vector<std::uint8_t>& datagram) {
  State& s = state();
  if (!s.isServerRunning || datagram.size() < 4) return;
  auto parsed = FrameLayout::clientDatagram(datagram, SharedVariables::maxFrameLength());
  if (!parsed) return;
  (void)ScanIfDue();
  if (parsed->clientId != 0) {
    auto instance = client(parsed->clientId);
    if (instance && !instance->disposed && instance->udp->IsUDPSocketConnected && instance->udp->endPoint == source) {
      instance->udp->HandleData(parsed->body);
    }
    return;  // datagrams from any other address are not this client's
  }
  NetLog::Log("Incoming UDP connection from " + source);
  const auto hello = detail::DatagramSeats::readHello(parsed->body);
  if (!hello) {
    noteRefused("a UDP hello without its text from " + source);
    return;
  }
  const std::string& userId = hello->userId;
  // The receive side took the player's seat away when the hello passed: it gets one again
  // below, for the end point decided here.
  if (s.datagramSeats) s.datagramSeats->helloHandled(userId);
  // An address is bound only to a player's slot whose stream owner handed it the key: never
  // to a link, never on a bare id, never to a slot of its own.
  auto owner = GetPlayerSocket(userId);
  if (!owner || owner->isMasterLink || !sameSecret(hello->key, owner->udpKey)) {
    noteRefused(std::string("a UDP hello for ") +
                (owner && owner->isMasterLink ? "a link's id" : "\"" + userId + "\"") +
                " without its slot's key from " + source);
    if (owner && !owner->disposed) owner->udp->routeRoomFrames();  // the end point it had
    return;
  }
  owner->udp->Connect(source, userId, s.udpListener);
}

void ServerSockets::route(std::int32_t fromClient, Packet& packet, bool overDatagram) {
  const std::int32_t kind = packet.ReadInt();
  auto& handlers = state().packetHandlers;
  auto it = handlers.find(kind);
  if (it == handlers.end()) throw std::runtime_error("no handler for packet kind " + std::to_string(kind));
  SenderScope scope(client(fromClient), overDatagram);
  it->second(fromClient, packet);
}

const std::string& ServerSockets::currentSender() {
  static const std::string none;
  const auto& current = state().currentClient;
  return current ? current->ServerId : none;
}

bool ServerSockets::currentSenderIsMasterLink() {
  const auto& current = state().currentClient;
  return current && current->isMasterLink && !state().currentOverDatagram;  // links never speak UDP
}

bool ServerSockets::isLinkSecret(const std::string& proof) { return sameSecret(proof, state().options.linkSecret); }

tp::tickets::TicketCheck ServerSockets::checkSeatTicket(const std::string& userId, const std::string& proof) {
  const ServerOptions& options = state().options;
  if (!options.seatTicketKey || proof.empty()) return tp::tickets::TicketCheck::malformed;
  return tp::tickets::verifySeatTicket(*options.seatTicketKey, userId, proof, options.unixNow(),
                                       options.ticketSkewSeconds, options.maxTicketLifetimeSeconds);
}

bool ServerSockets::requireTickets() { return state().options.requireTickets; }
void ServerSockets::noteRefused(const std::string& what) { state().refusals.note(what, now()); }
std::uint64_t ServerSockets::refusedCount() { return state().refusals.total(); }

bool ServerSockets::isHandlingFrame() { return state().handlingFrame; }
std::uint64_t ServerSockets::nextChannelTag() { return ++state().channelTags; }
int ServerSockets::MaxPlayers() { return state().MaxPlayers; }
int ServerSockets::Port() { return state().Port; }
bool ServerSockets::isServerRunning() { return state().isServerRunning; }
const std::string& ServerSockets::IdPrefix() { return state().idPrefix; }
std::int32_t ServerSockets::ServerIDCnt() { return state().ServerIDCnt; }
double ServerSockets::LastScanTime() { return state().LastScanTime; }
double ServerSockets::ScanTimeSpan() { return state().ScanTimeSpan; }
double ServerSockets::now() { return state().options.loop ? state().options.loop->clock().now() : 0.0; }
double ServerSockets::frameNow() { return state().options.loop ? state().options.loop->frameClock() : 0.0; }
bool ServerSockets::traceMessages() { return state().options.traceMessages; }
tp::engine::FrameLoop& ServerSockets::loop() { return *state().options.loop; }
tp::engine::RoutineOwner& ServerSockets::routineOwner() { return *state().routines; }
std::shared_ptr<detail::DatagramSocket> ServerSockets::udpListener() { return state().udpListener; }
std::shared_ptr<detail::DatagramSeats> ServerSockets::datagramSeats() { return state().datagramSeats; }
const std::map<std::int32_t, ServerSockets::PacketHandler>& ServerSockets::packetHandlers() {
  return state().packetHandlers;
}

}  // namespace Corvane
