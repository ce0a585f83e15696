/*
 * Owns the client's connections, keyed by "ip:port", together with the shared networking state:
 * packet handlers, ids, socket workers and the routines that watch the network. Outgoing packets
 * are matched to a connection by address, and incoming ones are matched to a handler by packet
 * kind. A frame loop has to be attached before Initialize, because the watches run as routines on
 * it. Whatever removes connections first takes them out of the table and then disconnects them, so
 * that event handlers find the table already up to date.
 */
#include "net/client/NetworkChecker.hpp"

#include "net/client/Client.hpp"
#include "net/client/ClientHandle.hpp"
#include "net/client/Client_manager.hpp"
#include "net/client/detail/NetworkCheckerState.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerBase.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/ThreadManager.hpp"

#include "engine/core/Routine.hpp"
#include "engine/core/Waits.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace Corvane {

namespace {

constexpr int kSocketWorkerThreads = 2;

}  // namespace

// Refreshes the flag about once a second for as long as the routine lives. testLogPrinted holds
// the value last logged, so a line appears only when the answer changes.
tp::engine::Routine NetworkChecker::availabilityWatch() {
  while (true) {
    NetworkChecker::state().isInternetAvailable = NetworkChecker::CheckForInternetConnection();
    auto& s = NetworkChecker::state();
    if (s.isInternetAvailable != s.testLogPrinted) {
      s.testLogPrinted = s.isInternetAvailable;
      NetLog::Log(std::string("Internet Available => ") + (s.isInternetAvailable ? "True" : "False"));
    }
    co_await tp::engine::realtime(1.0);
  }
}

// Polls twice a second. IsClientIpChnaged stores the new address as it compares, so one change
// raises one event.
tp::engine::Routine NetworkChecker::localAddressWatch() {
  while (true) {
    if (NetworkChecker::IsClientIpChnaged()) Client::raiseNetworkChange();
    co_await tp::engine::realtime(0.5);
  }
}

NetworkChecker::State& NetworkChecker::state() {
  // The main-thread queue must outlive the socket workers that feed it: touched first, it
  // is destroyed after the state that owns them.
  static const bool queueFirst = (ThreadManager::WaitForWork(std::chrono::milliseconds(0)), true);
  (void)queueFirst;
  static State s;
  return s;
}

void NetworkChecker::attachFrameLoop(tp::engine::FrameLoop& loop) {
  if (state().loop == &loop && state().owner) return;  // already running there: keep its routines
  state().loop = &loop;
  state().owner = std::make_unique<tp::engine::RoutineOwner>(loop.routines());
}

void NetworkChecker::setNetworkInfo(tp::engine::NetworkInfo* info) { state().network = info; }

void NetworkChecker::setPlatform(DevicePlatform platform) { state().platform = platform; }

void NetworkChecker::setHostNameResolver(std::function<std::vector<std::string>()> resolver) {
  state().resolveHostName = std::move(resolver);
}

// While a redirect is set, SendData hands it each packet and leaves the connections alone.
void NetworkChecker::setSendRedirect(SendRedirect redirect) { state().redirect = std::move(redirect); }

// Reads 0 until a frame loop is attached.
double NetworkChecker::now() { return state().loop ? state().loop->time().unscaledTime : 0.0; }

tp::engine::RoutineOwner& NetworkChecker::routines() {
  if (!state().owner)
    throw std::logic_error("the networking client needs a frame loop (NetworkChecker::attachFrameLoop)");
  return *state().owner;
}

// May be called again to change the default address: the handler table, address and local IP are
// set each time, while the "serverid" listener and the availability watch are started once,
// guarded by isServerIdListnerSet. attachFrameLoop must come first, as routines() throws without a
// loop.
void NetworkChecker::Initialize(const std::string&, const std::string& IP, int PORT) {
  auto& s = state();
  (void)socketWorkers();
  // The keys are the packet kinds that HandleRecievedpacket looks up; a kind without an entry
  // makes it throw.
  s.packetHandlers = {{1, &ClientHandle::Welcome},
                      {2, &ClientHandle::JsonFileHandle},
                      {4, &ClientHandle::CorvaneFileHandle},
                      {5, &ClientHandle::JsonFileHandleForRoom},
                      {6, &ClientHandle::PINGHandle}};
  NetLog::Log("Initialized packets.");
  s.ip = IP;
  s.port = PORT;
  if (!s.isServerIdListnerSet) {
    s.isServerIdListnerSet = true;
    CorvaneResponseHandler::instance().AddPermanentResponseListener("serverid", &NetworkChecker::SetServerID);
    routines().StartCoroutine(availabilityWatch());
  }
  // The starting value that IsClientIpChnaged compares later addresses with.
  s.PlayerIP_V4 = getPlayerIP_V4();
}

// At most one ConnectionData exists per address. A call for an address already in the table
// changes nothing, even if it asks for other protocols or another role; RemoveConnection has to
// come first for that.
void NetworkChecker::ConnectMultiple(const std::string& _IP, int _port, std::vector<ConnectionProtocols> protocols,
                                     bool isMasterServer, const std::string& ID) {
  const std::string address = _IP + ":" + std::to_string(_port);
  NetLog::Log("Connect Called  for Address => " + address);
  // TCP goes to the front of the list whatever the caller asked for.
  protocols.insert(protocols.begin(), ConnectionProtocols::TCP);
  auto& connections = state().ServerConnections;
  if (connections.count(address) != 0) return;
  NetLog::Log("Connect Called for Address 1 => " + address);
  auto& data = connections[address];
  // Stored before ConnectAll runs, so connection(address) already finds the object while it is
  // connecting.
  data = std::make_unique<ConnectionData>();
  data->ConnectAll(protocols, _IP, _port, isMasterServer, ID);
}

void NetworkChecker::DisconnectFromServer() {
  auto& s = state();
  // Taken out first: a disconnected event handler may reach back into the table.
  auto connections = std::move(s.ServerConnections);
  // A moved-from container is only promised to be valid, not empty, so it is cleared explicitly.
  s.ServerConnections.clear();
  for (auto& [address, data] : connections) data->DisconnectAll();
  // Both ids came from the connections just closed, so they go back to their placeholders.
  s.ServerID = "needID";
  s.myId = 0;
}

void NetworkChecker::RemoveConnection(const std::string& address) {
  auto& connections = state().ServerConnections;
  auto it = connections.find(address);
  if (it == connections.end()) return;
  // Taken out first, as in DisconnectFromServer: a disconnected event may reach the table.
  std::unique_ptr<ConnectionData> removed = std::move(it->second);
  connections.erase(it);
  removed->DisconnectAll();
}

void NetworkChecker::DisconnectGameServerConnection() {
  auto& connections = state().ServerConnections;
  // Disconnecting waits until the walk is over: a handler that changed the table in the middle
  // could invalidate the iterator. Master server connections are stepped over and stay.
  std::vector<std::pair<std::string, std::unique_ptr<ConnectionData>>> removed;
  for (auto it = connections.begin(); it != connections.end();) {
    if (it->second->isMasterServerConnection) {
      ++it;
      continue;
    }
    removed.emplace_back(it->first, std::move(it->second));
    it = connections.erase(it);
  }
  for (auto& [address, data] : removed) {
    data->DisconnectAll();
    NetLog::Log("Disconnected and removed connection for Game Server => " + address);
  }
}

// An unknown address gives an empty string.
std::string NetworkChecker::GetServerID(const std::string& IP_PORT) {
  const ConnectionData* data = connection(IP_PORT);
  return data ? data->ServerID : std::string();
}

void NetworkChecker::SetServerID(const std::string& rawJson) {
  const auto base = ServerExtensions::FromJson<ServerBase>(rawJson);
  NetLog::Log("Recieved Server ID :: " + base.ConnectionId);
  if (base.ConnectionId != state().ServerID) {
    state().ServerID = base.ConnectionId;
    NetLog::Log("Recieved Server ID :: " + base.ConnectionId);
  }
}

// A welcome for an address that is no longer in the table is dropped.
void NetworkChecker::WelcomeRecieved(const std::string& IP_Addr, ConnectionProtocols protocol, Packet& _packet) {
  if (ConnectionData* data = connection(IP_Addr)) data->WelcomeRecievedFor(protocol, _packet);
}

void NetworkChecker::SendData(ConnectionProtocols protocol, Packet& _packet, const std::string& _ip) {
  auto& s = state();
  // An empty address means the server given to Initialize. It is filled in before the redirect
  // check, so a redirect also sees the full "ip:port".
  const std::string address = _ip.empty() ? s.ip + ":" + std::to_string(s.port) : _ip;
  if (s.redirect) {
    s.redirect(protocol, _packet, address);
    return;
  }
  // Without a connection to that address the packet is not sent, and the caller is not told.
  if (ConnectionData* data = connection(address)) data->SendData(_packet, protocol);
}

void NetworkChecker::HandleRecievedpacket(std::int32_t pck_ID, const std::string& IP_Addr, ConnectionProtocols PROTOCOL,
                                          Packet& _packet) {
  auto& handlers = state().packetHandlers;
  auto it = handlers.find(pck_ID);
  if (it == handlers.end()) throw std::runtime_error("no handler for packet kind " + std::to_string(pck_ID));
  it->second(IP_Addr, PROTOCOL, _packet);
}

// An object given to setNetworkInfo wins; null goes back to the system's own. It is held as a
// plain pointer, so it must outlive its use here.
tp::engine::NetworkInfo& NetworkChecker::networkInfo() {
  auto& s = state();
  return s.network != nullptr ? *s.network : s.systemNetwork;
}

namespace {

// True for an IPv4 address that names one host (not multicast, broadcast or unspecified).
bool isIpv4Unicast(const std::string& text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char rest = 0;
  // The extra %c catches trailing text: four numbers alone give 4, four numbers and a letter give
  // 5, and a missing part gives 3 or less.
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &rest) != 4) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255) return false;
  // 224 to 239 is multicast, and the range above it includes broadcast.
  if (a >= 224) return false;
  return !(a == 0 && b == 0 && c == 0 && d == 0);
}

}  // namespace

// A query that throws counts as no internet, so an exception cannot end availabilityWatch.
bool NetworkChecker::CheckForInternetConnection() {
  try {
    return networkInfo().internetReachability() != tp::engine::NetworkReachability::NotReachable;
  } catch (...) {
    return false;
  }
}

void NetworkChecker::CheckNetworkSwitch() { routines().StartCoroutine(localAddressWatch()); }

// Not a pure query: it stores the new address, so a second call straight after a change returns
// false. A failed lookup reads as an empty address, so losing the address and getting it back
// count as two changes.
bool NetworkChecker::IsClientIpChnaged() {
  const std::string current = getPlayerIP_V4();
  if (current == state().PlayerIP_V4) return false;
  state().PlayerIP_V4 = current;
  return true;
}

// The platform picks the rule: the last address the host name resolves to, or the first IPv4
// unicast address on a Wi-Fi or Ethernet interface. An empty string means none was found,
// including after a logged exception.
std::string NetworkChecker::getPlayerIP_V4() {
  try {
    switch (state().platform) {
      case DevicePlatform::Android:
      case DevicePlatform::WindowsEditor: {
        const auto addresses = state().resolveHostName();
        return addresses.empty() ? std::string() : addresses.back();
      }
      case DevicePlatform::IOS:
      case DevicePlatform::MacEditor:
        for (const auto& address : networkInfo().localAddresses()) {
          const bool wired = address.kind == tp::engine::NetworkAddress::Kind::WiFi ||
                             address.kind == tp::engine::NetworkAddress::Kind::Ethernet;
          if (wired && !address.ipv6 && isIpv4Unicast(address.address)) return address.address;
        }
        return {};
      case DevicePlatform::Other:
        return {};
    }
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Local address not found :: ") + e.what());
  }
  return {};
}

const std::string& NetworkChecker::ip() { return state().ip; }
int NetworkChecker::port() { return state().port; }
const std::string& NetworkChecker::ServerID() { return state().ServerID; }
const std::string& NetworkChecker::GivenUniqueServerID() { return state().GivenUniqueServerID; }
void NetworkChecker::SetSeatTicket(const std::string& ticket) { state().SeatTicket = ticket; }
std::int32_t NetworkChecker::myId() { return state().myId; }
const std::string& NetworkChecker::MasterServerAddr() { return state().MasterServerAddr; }
const std::string& NetworkChecker::GameServerServerAddr() { return state().GameServerServerAddr; }
int NetworkChecker::dataBufferSize() { return state().dataBufferSize; }
bool NetworkChecker::isMasterConnected() { return anyRegistered(true); }
bool NetworkChecker::isGameServerConnected() { return anyRegistered(false); }

// Creates the workers on first use. runningSocketWorkers only looks and may return null, for
// callers that must not start threads.
detail::SocketWorkers& NetworkChecker::socketWorkers() {
  auto& workers = state().workers;
  if (!workers) workers = std::make_unique<detail::SocketWorkers>(kSocketWorkerThreads);
  return *workers;
}

detail::SocketWorkers* NetworkChecker::runningSocketWorkers() { return state().workers.get(); }

// An entry in the table is not enough: the connection must also report itself registered. One such
// connection of the wanted role suffices.
bool NetworkChecker::anyRegistered(bool master) {
  for (const auto& [address, data] : state().ServerConnections) {
    if (data->isMasterServerConnection == master && data->isRegistered()) return true;
  }
  return false;
}
bool NetworkChecker::isInternetAvailable() { return state().isInternetAvailable; }
const std::string& NetworkChecker::PlayerIP_V4() { return state().PlayerIP_V4; }

// The table keeps ownership; the pointer is good only until that entry is removed.
ConnectionData* NetworkChecker::connection(const std::string& address) {
  auto& connections = state().ServerConnections;
  auto it = connections.find(address);
  return it == connections.end() ? nullptr : it->second.get();
}

std::size_t NetworkChecker::connectionCount() { return state().ServerConnections.size(); }

void NetworkChecker::reset() {
  auto& s = state();
  auto connections = std::move(s.ServerConnections);
  for (auto& [address, data] : connections) data->DisconnectAll();
  connections.clear();
  // Every node is gone now: the workers stop (joined) before the state starts afresh.
  s.workers.reset();
  // Settings made from outside, such as the frame loop, network info, platform and redirect, go
  // with the old state and must be given again.
  s = State{};
}

}  // namespace Corvane
