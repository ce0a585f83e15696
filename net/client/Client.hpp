#pragma once
// The networking facade the application calls: connect and disconnect, send to the master
// and game servers, listen for client-wide (kind 2) messages, connection events and logs.
// Events are raised on the main thread; an error thrown by a subscriber is logged.
// Thread safety: main thread only.

#include "net/client/ClientSendData.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/OnServerResponse.hpp"

#include "engine/core/Event.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Corvane {

class Client {
 public:
  static inline tp::engine::Event<bool> onMasterServerConnected;  // isReconnect
  static inline tp::engine::Event<bool> onGameServerConnected;    // isReconnect
  static inline tp::engine::Event<> onMasterServerDisConnected;
  static inline tp::engine::Event<> onGameServerDisConnected;
  static inline tp::engine::Event<const std::string&> onLog;  // every line already masked
  static inline tp::engine::Event<> onNetworkChange;

  static void Initialize(const std::string& idPrefix, const std::string& IP, int PORT);
  // Starts the connections to one server address (TCP always first); success is learned
  // from the connected events.
  static void ConnectToServer(const std::string& IP_Addr, int PORT,
                              const std::vector<ConnectionProtocols>& ProtocolsToUse, bool isMasterServer,
                              const std::string& UniqueClientID);
  // The seat ticket the back end issued for the signed-in player: every registration from
  // now on (reconnects included) presents it after the user id, so that servers that
  // require tickets seat this player. Empty: register the bare id. A secret: never logged.
  static void SetSeatTicket(const std::string& ticket);
  [[nodiscard]] static bool isMasterConnected();
  [[nodiscard]] static bool isGameServerConnected();
  // "ID Not Assigned" until the master server gave this client its connection id.
  [[nodiscard]] static std::string MyID();
  [[nodiscard]] static std::int32_t SocID();
  // Drains the main-thread queue once: where every received frame reaches its listeners.
  static void StartListning();
  static void DisconnectFromServer();

  static void SendDataToMaster(const std::string& Json, ConnectionProtocols protocol);
  template <class T>
    requires(!std::is_convertible_v<T, std::string>)
  static void SendDataToMaster(const T& obj, ConnectionProtocols protocol) {
    ClientSendData::sendJson(obj, protocol, masterAddress());
  }
  // Goes to the most recent game server; the address argument is not used.
  static void SendDataToGameServer(const std::string& Json, const std::string& IP, ConnectionProtocols protocol);
  template <class T>
    requires(!std::is_convertible_v<T, std::string>)
  static void SendDataToGameServer(const T& obj, const std::string& IP, ConnectionProtocols protocol) {
    ClientSendData::sendJson(obj, protocol, IP);
  }

  static void AddResponseListener(const std::string& type, OnServerResponse func);
  static void AddPermanentResponseListener(const std::string& type, OnServerResponse func);
  static void RemoveResponseListener(const std::string& type);

  // The address of the master server connection ("host:port"); the configured one before
  // any connection was made.
  [[nodiscard]] static std::string masterAddress();

  // Raising events (the layer's own classes).
  static void raiseConnected(bool master, bool isReconnect);
  static void raiseDisconnected(bool master);
  static void raiseNetworkChange();
  static void raiseGuarded(const std::function<void()>& raise);

  // Clears every subscriber and all client state of the layer (tests).
  static void reset();
};

}  // namespace Corvane
