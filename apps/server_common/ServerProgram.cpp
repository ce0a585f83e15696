#include "apps/server_common/ServerProgram.hpp"

#include "common/log/Logging.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/SharedVariables.hpp"

#include <spdlog/spdlog.h>

namespace Corvane::apps {

ServerProgram::ServerProgram(const std::string& program, const SocketServerSettings& settings) : settings_(settings) {
  const auto level = *tp::log::parseLevel(settings.logLevel);
  tp::log::init(program, level);
  NetLog::setDataLinesEnabled(level <= spdlog::level::debug);
  SharedVariables::setMaxFrameLength(static_cast<std::size_t>(settings.maxFrameBytes));
  // The same cap for this process's own links (a master server's to its game servers).
  SharedVariables::setMaxSendQueueBytes(static_cast<std::size_t>(settings.maxSendQueueBytes));
  // A master server's links to its game servers verify them against tlsCaFile, by the
  // address each one is listed with.
  if (settings.tls) {
    TlsSettings links;
    links.enabled = true;
    links.caFile = settings.tlsCaFile;
    SharedVariables::setClientTls(links);
  }
}

ServerOptions ServerProgram::options() {
  ServerOptions options;
  options.loop = &process_.loop();
  options.bindAddress = settings_.bindAddress;
  options.workerThreads = settings_.workerThreads;
  options.maxSendQueueBytes = static_cast<std::size_t>(settings_.maxSendQueueBytes);
  options.traceMessages = *tp::log::parseLevel(settings_.logLevel) <= spdlog::level::trace;
  options.wake = process_.waker();
  options.linkSecret = settings_.linkSecret;
  options.maxPendingConnections = static_cast<std::size_t>(settings_.maxPendingConnections);
  options.maxPendingPerAddress = static_cast<std::size_t>(settings_.maxPendingPerAddress);
  options.registerTimeoutSeconds = settings_.registerTimeoutSeconds;
  options.maxFrameBeforeRegistration = static_cast<std::size_t>(settings_.maxFrameBytesBeforeRegistration);
  if (!settings_.seatTicketKeyFile.empty()) {
    // The settings were checked; this fails only when the file changed since. Without a key
    // no ticket checks: with requireTickets every player is then refused, never let in.
    std::string error;
    options.seatTicketKey = tp::tickets::SeatTicketKey::fromFile(settings_.seatTicketKeyFile, error);
    if (!options.seatTicketKey) spdlog::critical("{}", error);
  }
  options.requireTickets = settings_.requireTickets;
  options.ticketSkewSeconds = settings_.ticketSkewSeconds;
  options.tls.enabled = settings_.tls;
  options.tls.certificateFile = settings_.tlsCertificateFile;
  options.tls.privateKeyFile = settings_.tlsPrivateKeyFile;
  return options;
}

bool ServerProgram::start(const std::function<void()>& start) {
  try {
    start();
    if (!settings_.portFile.empty()) ServerRunLoop::writePortFile(settings_.portFile, ServerSockets::Port());
    return true;
  } catch (const std::exception& e) {
    spdlog::critical("cannot start: {}", e.what());
    return false;
  }
}

int ServerProgram::runUntilSignal(const std::function<void()>& stop) {
  const int signal = process_.run();
  spdlog::info("stopping on signal {}", signal);
  stop();
  spdlog::info("stopped");
  return 0;
}

}  // namespace Corvane::apps
