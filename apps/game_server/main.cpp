// tp-game-server: hosts rooms for a master server; until a game is plugged in, every room
// relays its players' messages to all of them.

#include "apps/game_server/GameServerSettings.hpp"

#include "common/log/Logging.hpp"
#include "net/server/MatchMaking.hpp"
#include "net/server/RelayRoom.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerRunLoop.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/SharedVariables.hpp"

#include <spdlog/spdlog.h>

#include <iostream>

namespace Corvane::apps {

std::string GameServerSettings::validate() const {
  if (port < 0 || port > 65535) return "port: " + std::to_string(port) + " is not a port number (0 to 65535)";
  if (maxPlayers < 1) return "maxPlayers: must be at least 1";
  if (idPrefix.find('_') != std::string::npos) return "idPrefix: must not contain '_'";
  if (maxFrameBytes < 64) return "maxFrameBytes: must be at least 64";
  if (maxSendQueueBytes < maxFrameBytes) return "maxSendQueueBytes: must be at least maxFrameBytes";
  if (workerThreads < 1 || workerThreads > 64) return "workerThreads: must be 1 to 64";
  if (!tp::log::parseLevel(logLevel)) return "logLevel: '" + logLevel + "' is not a log level";
  return {};
}

int run(int argc, char** argv) {
  auto outcome = tp::settings::load<GameServerSettings>("tp-game-server", "Tavrel Paplu game server", argc, argv);
  if (!outcome.settings) {
    (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << "\n";
    return outcome.exitCode;
  }
  const GameServerSettings& settings = *outcome.settings;
  const auto level = *tp::log::parseLevel(settings.logLevel);
  tp::log::init("tp-game-server", level);
  ServerRunLoop process;
  Server::onLogData.add([](const std::string& line) { spdlog::debug("{}", line); });
  Server::onLogErrorData.add([](const std::string& line) { spdlog::error("{}", line); });
  SharedVariables::setManagerSwitches(settings.webSocket, settings.udp);
  SharedVariables::setMaxFrameLength(static_cast<std::size_t>(settings.maxFrameBytes));
  MatchMaking::SetRoomController(std::make_shared<RelayRoomController>());

  ServerOptions options;
  options.loop = &process.loop();
  options.bindAddress = settings.bindAddress;
  options.workerThreads = settings.workerThreads;
  options.maxSendQueueBytes = static_cast<std::size_t>(settings.maxSendQueueBytes);
  options.traceMessages = level <= spdlog::level::trace;
  options.wake = process.waker();
  try {
    Server::Start(settings.maxPlayers, settings.port, settings.idPrefix, options);
    if (!settings.portFile.empty()) ServerRunLoop::writePortFile(settings.portFile, ServerSockets::Port());
  } catch (const std::exception& e) {
    spdlog::critical("cannot start: {}", e.what());
    return 1;
  }
  spdlog::info("game server listening on port {} ({}{})", ServerSockets::Port(), settings.webSocket ? "WebSocket" : "TCP",
               settings.udp ? " and UDP" : "");
  const int signal = process.run();
  spdlog::info("stopping on signal {}", signal);
  Server::CloseServer();
  spdlog::info("stopped");
  return 0;
}

}  // namespace Corvane::apps

int main(int argc, char** argv) { return Corvane::apps::run(argc, argv); }
