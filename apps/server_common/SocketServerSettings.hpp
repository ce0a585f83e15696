/*
 * Gathers the network, logging, link, ticket and TLS settings of a socket server in one plain
 * struct. A program's own settings derive from it, and their validate() ends by calling
 * validateShared(), which checks the limits against each other. ServerProgram then copies the
 * values into the process-wide switches and the server options. Each setting appears as a field
 * with its default, as a help text in settingInfo and as a name in the describe list, and the
 * three have to be kept in step.
 */
#pragma once
// The deployment settings every socket-server program has; each program derives its own
// settings from this and sets its default port and id prefix in its constructor.

#include "common/json/JsonRecord.hpp"
#include "common/settings/SettingsLoader.hpp"

#include <string>

namespace Corvane::apps {

// The defaults are not enough to start a server: linkSecret is empty here and validateShared()
// refuses that.
struct SocketServerSettings {
  // Counted in characters: 15 are refused, 16 pass.
  static constexpr std::size_t kMinLinkSecretLength = 16;

  // With 0 the system picks the port, so the real one is known only after the start, from the log
  // or from portFile.
  int port = 0;
  std::string idPrefix;
  bool webSocket = false;
  std::string bindAddress = "0.0.0.0";
  // Must not be larger than maxSendQueueBytes; the two defaults are equal, which is the smallest
  // queue limit allowed. The sizes are signed here and cast to std::size_t later, so
  // validateShared() has to keep them positive.
  int maxFrameBytes = 1024 * 1024;
  int maxSendQueueBytes = 1024 * 1024;
  // 0 is a valid choice and not "unset": it moves the socket work to the main thread.
  int workerThreads = 2;
  std::string portFile;
  std::string logLevel = "info";
  std::string linkSecret;
  // Limits all unregistered connections together, while maxPendingPerAddress limits those from one
  // address: with the defaults, eight addresses at 32 each reach the total of 256.
  int maxPendingConnections = 256;
  int maxPendingPerAddress = 32;
  double registerTimeoutSeconds = 10.0;
  // Has to lie between 64 and maxFrameBytes, so that a connection gets a smaller allowance, or at
  // most the same one, until it has registered.
  int maxFrameBytesBeforeRegistration = 4096;
  std::string seatTicketKeyFile;
  // Needs seatTicketKeyFile. A key file without this flag is allowed.
  bool requireTickets = false;
  // Widens a ticket's life at its end: with 60, a ticket that expired 45 seconds ago is still
  // taken, one that expired 90 seconds ago is not.
  int ticketSkewSeconds = 60;
  // Turning this on requires both the certificate and the private key file; tlsCaFile may stay
  // empty, which means the system's CA certificates.
  bool tls = false;
  std::string tlsCertificateFile;
  std::string tlsPrivateKeyFile;
  std::string tlsCaFile;

  static constexpr tp::settings::SettingInfo settingInfo[] = {
      {"port", "", "listening port (0 picks a free one)"},
      {"idPrefix", "", "prefix of generated connection ids"},
      {"webSocket", "", "clients speak WebSocket on /WebSocketNode instead of TCP"},
      {"bindAddress", "", "local address to listen on"},
      {"maxFrameBytes", "", "largest accepted frame; longer length fields end the connection"},
      {"maxSendQueueBytes", "", "a client or link whose unsent data passes this is dropped"},
      {"workerThreads", "", "socket worker threads (0: socket work on the main thread, beside the rooms)"},
      {"portFile", "", "file to write the listening port to once the server is up"},
      {"logLevel", "", "trace, debug, info, warn, error, critical or off"},
      {"linkSecret", "",
       "secret a master server and its game servers share, at least 16 characters: the master presents it, a "
       "game server seats players only for a link that did (settings file only); printable ASCII, no "
       "spaces",
       true},
      {"maxPendingConnections", "",
       "connections that have not registered yet, at most, in all (and slots in use at most the player "
       "slots plus this); more are refused"},
      {"maxPendingPerAddress", "", "connections from one address that have not registered yet, at most"},
      {"registerTimeoutSeconds", "", "a connection that has not registered this long after its accept is closed"},
      {"maxFrameBytesBeforeRegistration", "", "largest frame a connection may send before it registered"},
      {"seatTicketKeyFile", "",
       "owner-only file with the back end's seat ticket key (64+ hex digits); players' tickets are checked with it"},
      {"requireTickets", "",
       "refuse a player registration without a valid seat ticket for its id (needs seatTicketKeyFile); off: bare "
       "ids register as before"},
      {"ticketSkewSeconds", "", "a seat ticket is still taken this many seconds after its expiry (clock differences)"},
      {"tls", "--tls",
       "TCP or WebSocket clients connect over TLS, and a master server's links to its game servers use it too "
       "(UDP stays unencrypted)"},
      {"tlsCertificateFile", "", "tls: PEM file of this server's certificate, then any intermediate ones"},
      {"tlsPrivateKeyFile", "", "tls: PEM file of the certificate's private key (keep it owner-only)"},
      {"tlsCaFile", "",
       "tls: PEM file of the CA certificates a master server trusts for its game servers (default: the system's)"},
  };

  // Empty when the shared settings are fine, else one line naming the bad one.
  [[nodiscard]] std::string validateShared() const;
};
// Lists the members for code that walks them by name; a field left out here is invisible to that
// code, even if it has a help text above.
BOOST_DESCRIBE_STRUCT(SocketServerSettings, (),
                      (port, idPrefix, webSocket, bindAddress, maxFrameBytes, maxSendQueueBytes, workerThreads,
                       portFile, logLevel, linkSecret, maxPendingConnections, maxPendingPerAddress,
                       registerTimeoutSeconds, maxFrameBytesBeforeRegistration, seatTicketKeyFile, requireTickets,
                       ticketSkewSeconds, tls, tlsCertificateFile, tlsPrivateKeyFile, tlsCaFile))

}  // namespace Corvane::apps
