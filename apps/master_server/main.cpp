// tp-master-server: matches players into rooms on its game servers.

#include "apps/master_server/CheckRoom.hpp"
#include "apps/master_server/MasterServerSettings.hpp"

#include "common/log/Logging.hpp"
#include "net/server/CorvaneMasterServer.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerRunLoop.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/SharedVariables.hpp"

#include <spdlog/spdlog.h>

#include <charconv>
#include <iostream>

namespace Corvane::apps {

namespace {

// Splits "HOST:PORT"; nothing when either half is missing or the port is not 1..65535.
std::optional<GameServerInfo> parseGameServer(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  int port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, port);
  if (ec != std::errc() || end != last || port < 1 || port > 65535) return std::nullopt;
  return GameServerInfo{text, text.substr(0, colon), port, {ConnectionProtocols::TCP}};
}

// Answers "check_room" from the room catalogue, for the client that really asked.
void answerCheckRoom(const std::string& rawJson) {
  const std::string asker = ServerSockets::currentSender();
  auto request = tp::json::fromJson<CheckRoom>(rawJson);
  if (!request || asker.empty()) return;
  CheckRoom answer;
  answer.ConnectionId = asker;
  answer.roomId = request->roomId;
  const auto room = Matchmaking_main::GetRoomInfo(request->roomId);
  answer.isRoomExist = room != nullptr;
  answer.isPlayerFound = room && room->HasPlayer(asker);
  Server::SendDataTo(asker, tp::json::toJson(answer));
}

}  // namespace

std::string MasterServerSettings::validate() const {
  if (port < 0 || port > 65535) return "port: " + std::to_string(port) + " is not a port number (0 to 65535)";
  if (maxConnections < 1) return "maxConnections: must be at least 1";
  if (idPrefix.find('_') != std::string::npos) return "idPrefix: must not contain '_'";
  for (const auto& server : gameServers) {
    if (!parseGameServer(server)) return "gameServers: '" + server + "' is not HOST:PORT";
  }
  if (maxFrameBytes < 64) return "maxFrameBytes: must be at least 64";
  if (maxSendQueueBytes < maxFrameBytes) return "maxSendQueueBytes: must be at least maxFrameBytes";
  if (workerThreads < 1 || workerThreads > 64) return "workerThreads: must be 1 to 64";
  if (!tp::log::parseLevel(logLevel)) return "logLevel: '" + logLevel + "' is not a log level";
  return {};
}

int run(int argc, char** argv) {
  auto outcome = tp::settings::load<MasterServerSettings>("tp-master-server", "Tavrel Paplu master server", argc, argv);
  if (!outcome.settings) {
    (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << "\n";
    return outcome.exitCode;
  }
  const MasterServerSettings& settings = *outcome.settings;
  const auto level = *tp::log::parseLevel(settings.logLevel);
  tp::log::init("tp-master-server", level);
  ServerRunLoop process;
  // The layer's lines reach spdlog through the networking client, which the master runs too.
  SharedVariables::setMaxFrameLength(static_cast<std::size_t>(settings.maxFrameBytes));

  ServerOptions options;
  options.loop = &process.loop();
  options.bindAddress = settings.bindAddress;
  options.workerThreads = settings.workerThreads;
  options.maxSendQueueBytes = static_cast<std::size_t>(settings.maxSendQueueBytes);
  options.traceMessages = level <= spdlog::level::trace;
  options.wake = process.waker();

  CorvaneMasterServer master(options);
  master.IdPrefix = settings.idPrefix;
  master.PORT = settings.port;
  master.MaxConnections = settings.maxConnections;
  master.useWebSocket = settings.webSocket;
  for (const auto& server : settings.gameServers) master.gamerServerInstances.push_back(*parseGameServer(server));
  Server::AddPermanentResponseListener("check_room", &answerCheckRoom);
  try {
    master.Start();
    if (!settings.portFile.empty()) ServerRunLoop::writePortFile(settings.portFile, ServerSockets::Port());
  } catch (const std::exception& e) {
    spdlog::critical("cannot start: {}", e.what());
    return 1;
  }
  spdlog::info("master server listening on port {} ({}), {} game server(s)", ServerSockets::Port(),
               settings.webSocket ? "WebSocket" : "TCP", settings.gameServers.size());
  const int signal = process.run();
  spdlog::info("stopping on signal {}", signal);
  master.Stop();
  spdlog::info("stopped");
  return 0;
}

}  // namespace Corvane::apps

int main(int argc, char** argv) { return Corvane::apps::run(argc, argv); }
