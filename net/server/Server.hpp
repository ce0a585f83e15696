#pragma once
// The socket server as server-side application code uses it (static facade): start and
// close, drain received frames, the server-wide listener table of kind 2 messages, sends
// to registered clients, and the server's events.
// Thread safety: main thread only.

#include "net/server/ServerEvent.hpp"
#include "net/server/ServerOptions.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/OnServerResponse.hpp"

#include <string>

namespace Corvane {

class Server {
 public:
  static inline ServerEvent<> onServerStarted;
  static inline ServerEvent<const std::string&> onSocketAdded;   // a client registered under that id
  static inline ServerEvent<const std::string&> onSocketRemove;  // a registration was removed
  static inline ServerEvent<const std::string&> onLogData;
  static inline ServerEvent<const std::string&> onLogErrorData;

  // ServerSockets.Start, then Matchmaking_main.Initialize. Throws std::runtime_error when
  // a listener cannot be opened.
  static void Start(int _maxPlayers, int _port, const std::string& idPrefix, const ServerOptions& options);
  // Drains the main-thread queue once: every received frame is handled here. Stream
  // frames sent during the pass are held back and leave in one write per client at its end.
  static void StartListningOnSocket();
  static void CloseServer();

  static void AddResponseListener(const std::string& type, OnServerResponse func);
  static void AddPermanentResponseListener(const std::string& type, OnServerResponse func);
  static void RemoveResponseListener(const std::string& type);

  // Kind 2 frame with the JSON text to a registered client / every registered client.
  static void SendDataTo(const std::string& PlayerID, const std::string& Data,
                         ConnectionProtocols protocol = ConnectionProtocols::TCP);
  static void SendDataToAll(const std::string& Data, ConnectionProtocols protocol = ConnectionProtocols::TCP);

  // Events, the log hand-over and the listener table back to their start (tests).
  static void reset();
};

}  // namespace Corvane
