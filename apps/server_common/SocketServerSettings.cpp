/*
 * Checks the settings all socket servers share and reports the first one that does not hold.
 * Limits that depend on each other are compared with each other, and the seat ticket key file is
 * opened as part of the check, so a missing or malformed key shows up before the server starts.
 */
#include "apps/server_common/SocketServerSettings.hpp"

#include "common/log/Logging.hpp"
#include "common/tickets/SeatTicket.hpp"

#include <algorithm>

namespace Corvane::apps {

std::string SocketServerSettings::validateShared() const {
  if (port < 0 || port > 65535) return "port: " + std::to_string(port) + " is not a port number (0 to 65535)";
  if (idPrefix.find('_') != std::string::npos) return "idPrefix: must not contain '_'";
  if (maxFrameBytes < 64) return "maxFrameBytes: must be at least 64";
  // Raising maxFrameBytes alone to 2 MiB fails here, because the queue limit's default is 1 MiB:
  // both must go up together.
  if (maxSendQueueBytes < maxFrameBytes) return "maxSendQueueBytes: must be at least maxFrameBytes";
  if (workerThreads < 0 || workerThreads > 64) return "workerThreads: must be 0 to 64";
  if (maxPendingConnections < 1) return "maxPendingConnections: must be at least 1";
  if (maxPendingPerAddress < 1) return "maxPendingPerAddress: must be at least 1";
  // The negated form refuses NaN as well as zero and negative values.
  if (!(registerTimeoutSeconds > 0)) return "registerTimeoutSeconds: must be above 0";
  // Lowering maxFrameBytes to 2048 means lowering this one too, as its default is 4096.
  if (maxFrameBytesBeforeRegistration < 64 || maxFrameBytesBeforeRegistration > maxFrameBytes)
    return "maxFrameBytesBeforeRegistration: must be 64 to maxFrameBytes";
  if (!tp::log::parseLevel(logLevel)) return "logLevel: '" + logLevel + "' is not a log level";
  if (linkSecret.size() < kMinLinkSecretLength) {
    return "linkSecret: must be set, at least " + std::to_string(kMinLinkSecretLength) +
           " characters, the same on the master server and its game servers";
  }
  // The wire carries 7-bit text only ("?" for the rest): anything else could never match.
  if (!std::all_of(linkSecret.begin(), linkSecret.end(), [](char c) { return c > ' ' && c < 127; }))
    return "linkSecret: only printable ASCII characters, no spaces (the wire carries nothing else)";
  if (requireTickets && seatTicketKeyFile.empty())
    return "requireTickets: needs seatTicketKeyFile, the key the back end signs seat tickets with";
  if (ticketSkewSeconds < 0 || ticketSkewSeconds > 600) return "ticketSkewSeconds: must be 0 to 600";
  if (!seatTicketKeyFile.empty()) {
    std::string error;
    // The key is read only to test the file and is then dropped; ServerProgram::options() reads it
    // again for use.
    if (!tp::tickets::SeatTicketKey::fromFile(seatTicketKeyFile, error)) return "seatTicketKeyFile: " + error;
  }
  if (tls && (tlsCertificateFile.empty() || tlsPrivateKeyFile.empty()))
    return "tlsCertificateFile, tlsPrivateKeyFile: both must be set when tls is on";
  return {};
}

}  // namespace Corvane::apps
