#pragma once
// The client's process-wide networking state: the table of server addresses with their
// connections, the client's ids, the packet-kind handlers, the send-by-address entry every
// sender uses, the internet-availability watch and the local-address rules.
// Thread safety: main thread only (socket threads reach it through ThreadManager).

#include "net/client/DevicePlatform.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tp::engine {
class FrameLoop;
class NetworkInfo;
class Routine;
class RoutineOwner;
}  // namespace tp::engine

namespace Corvane {

class ConnectionData;
namespace detail {
class SocketWorkers;
}

class NetworkChecker {
 public:
  using PacketHandler = std::function<void(const std::string& address, ConnectionProtocols protocol, Packet& packet)>;
  // A master server process sends frames for its game servers through its own links.
  using SendRedirect = std::function<void(ConnectionProtocols protocol, Packet& packet, const std::string& address)>;

  // The frame loop whose clock and routines the connections use; call before Initialize.
  // Attaching another loop ends the routines started on the previous one.
  static void attachFrameLoop(tp::engine::FrameLoop& loop);
  // The platform's network report (reachability, interface addresses); without one the
  // operating system is asked directly. Not owned: it must outlive its use here.
  static void setNetworkInfo(tp::engine::NetworkInfo* info);
  // Which local-address rule applies (the build's platform by default) and how the device's
  // own host name is resolved for the rule of Android builds.
  static void setPlatform(DevicePlatform platform);
  static void setHostNameResolver(std::function<std::vector<std::string>()> resolver);
  static void setSendRedirect(SendRedirect redirect);

  static void Initialize(const std::string& idPrefix, const std::string& IP, int PORT);
  static void ConnectMultiple(const std::string& _IP, int _port, std::vector<ConnectionProtocols> protocols,
                              bool isMasterServer, const std::string& ID);
  static void DisconnectFromServer();
  static void DisconnectGameServerConnection();
  // Ends every connection to that address and forgets it, so a later ConnectMultiple links
  // it afresh; nothing for an unknown address.
  static void RemoveConnection(const std::string& address);
  [[nodiscard]] static std::string GetServerID(const std::string& IP_PORT);
  static void SetServerID(const std::string& rawJson);
  static void WelcomeRecieved(const std::string& IP_Addr, ConnectionProtocols protocol, Packet& _packet);
  static void SendData(ConnectionProtocols protocol, Packet& _packet, const std::string& _ip);
  static void HandleRecievedpacket(std::int32_t pck_ID, const std::string& IP_Addr, ConnectionProtocols PROTOCOL,
                                   Packet& _packet);
  [[nodiscard]] static bool CheckForInternetConnection();
  // Starts the local-address watch (raises Client::onNetworkChange); nothing starts it by itself.
  static void CheckNetworkSwitch();
  [[nodiscard]] static bool IsClientIpChnaged();
  [[nodiscard]] static std::string getPlayerIP_V4();

  // Values.
  [[nodiscard]] static const std::string& ip();
  [[nodiscard]] static int port();
  [[nodiscard]] static const std::string& ServerID();
  [[nodiscard]] static const std::string& GivenUniqueServerID();
  // The signed-in player's seat ticket, presented after the user id at every registration.
  static void SetSeatTicket(const std::string& ticket);
  // The master server's slot from its stream's latest welcome; 0 before it and after
  // DisconnectFromServer. Every UDP send of the process waits for it.
  [[nodiscard]] static std::int32_t myId();
  [[nodiscard]] static const std::string& MasterServerAddr();
  [[nodiscard]] static const std::string& GameServerServerAddr();
  [[nodiscard]] static int dataBufferSize();
  // Whether a connection to a master server / a game server has registered (assign_ID).
  [[nodiscard]] static bool isMasterConnected();
  [[nodiscard]] static bool isGameServerConnected();
  [[nodiscard]] static bool isInternetAvailable();
  [[nodiscard]] static const std::string& PlayerIP_V4();
  [[nodiscard]] static ConnectionData* connection(const std::string& address);
  [[nodiscard]] static std::size_t connectionCount();

  // Real time of the attached frame loop, in seconds.
  [[nodiscard]] static double now();
  // Owner of the connections' watch loops (ended by reset).
  [[nodiscard]] static tp::engine::RoutineOwner& routines();

  // Drops every connection, listener registration and value and stops the socket workers
  // (joined); the next Initialize starts them again (tests).
  static void reset();

 private:
  friend class Client_manager;
  friend class ConnectionData;
  friend class detail::SocketWorkers;  // drainForTests reaches the running workers
  struct State;
  static State& state();
  static tp::engine::NetworkInfo& networkInfo();
  // Whether a connection to a master server (or to a game server) in the table is registered.
  static bool anyRegistered(bool master);
  // The socket workers every node runs on: started by Initialize (or the first connection
  // made without it), stopped by reset, after every connection is gone.
  static detail::SocketWorkers& socketWorkers();
  // The running workers, or null before Initialize and after reset.
  static detail::SocketWorkers* runningSocketWorkers();
  static tp::engine::Routine availabilityWatch();
  static tp::engine::Routine localAddressWatch();
};

}  // namespace Corvane
