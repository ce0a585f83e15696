// tp-master-server: matches players into rooms on its game servers.

#include "apps/master_server/CheckRoom.hpp"
#include "apps/master_server/MasterServerSettings.hpp"

#include "apps/server_common/ServerProgram.hpp"
#include "net/server/CorvaneMasterServer.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/SharedVariables.hpp"

#include <spdlog/spdlog.h>

#include <charconv>

namespace Corvane::apps {

namespace {

// Splits "HOST:PORT"; nothing when either half is missing or the port is not 1..65535.
std::optional<GameServerInfo> parseGameServer(const std::string& text) {
  // Splits at the last colon, so a host that has colons itself stays whole: "::1:31001" gives host
  // "::1" and port 31001.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  int port = 0;
  const char* first = text.data() + colon + 1;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, port);
  // end != last refuses trailing text such as "80x". An empty port or one too large for an int
  // sets ec, and "-5" parses but falls to the range test.
  if (ec != std::errc() || end != last || port < 1 || port > 65535) return std::nullopt;
  return GameServerInfo{text, text.substr(0, colon), port, {ConnectionProtocols::TCP}};
}

// Answers "check_room" from the room catalogue, for the client that really asked.
void answerCheckRoom(const std::string& rawJson) {
  // The sender comes from the socket layer; a ConnectionId inside the request is not used, so a
  // client can ask only about itself.
  const std::string asker = ServerSockets::currentSender();
  auto request = tp::json::fromJson<CheckRoom>(rawJson);
  // A request that does not parse, or has no known sender, gets no answer at all.
  if (!request || asker.empty()) return;
  CheckRoom answer;
  answer.ConnectionId = asker;
  answer.roomId = request->roomId;
  const auto room = Matchmaking_main::GetRoomInfo(request->roomId);
  answer.isRoomExist = room != nullptr;
  // An unknown room is still answered, with both flags false; the null test has to come before
  // HasPlayer.
  answer.isPlayerFound = room && room->HasPlayer(asker);
  Server::SendDataTo(asker, tp::json::toJson(answer));
}

}  // namespace

std::string MasterServerSettings::validate() const {
  if (maxConnections < 1) return "maxConnections: must be at least 1";
  if (maxRoomsPerPlayerPerMinute < 1) return "maxRoomsPerPlayerPerMinute: must be at least 1";
  // Written as a negated range so that NaN, which fails every comparison, is refused too.
  if (!(linkWaitSeconds > 0 && linkWaitSeconds <= 600)) return "linkWaitSeconds: must be above 0 and at most 600";
  for (const auto& server : gameServers) {
    // Only tests that the entry parses; run() parses it again to fill the master's list.
    if (!parseGameServer(server)) return "gameServers: '" + server + "' is not HOST:PORT";
  }
  return validateShared();
}

int run(int argc, char** argv) {
  int exitCode = 0;
  const auto settings = ServerProgram::loadSettings<MasterServerSettings>(
      "tp-master-server", "Tavrel Paplu master server", argc, argv, exitCode);
  if (!settings) return exitCode;
  // The layer's lines reach spdlog through the networking client, which the master runs too.
  ServerProgram process("tp-master-server", *settings);

  // The options point to the process's run loop, so process must outlive master; declaring it
  // first makes it the last to be destroyed.
  CorvaneMasterServer master(process.options());
  master.IdPrefix = settings->idPrefix;
  master.PORT = settings->port;
  master.MaxConnections = settings->maxConnections;
  master.useWebSocket = settings->webSocket;
  // Dereferencing is fine only because validate() has refused every entry that does not parse.
  for (const auto& server : settings->gameServers) master.gamerServerInstances.push_back(*parseGameServer(server));
  // Registered before the start, so that the first client to connect can already ask.
  Server::AddPermanentResponseListener("check_room", &answerCheckRoom);
  Matchmaking_main::setMaxRoomsPerPlayerPerMinute(settings->maxRoomsPerPlayerPerMinute);
  Matchmaking_main::setLinkWaitSeconds(settings->linkWaitSeconds);
  // An exception from Start(), or a port file that cannot be written, is logged by process.start
  // and ends the program with code 1.
  if (!process.start([&] { master.Start(); })) return 1;
  // Logs the port really bound, which differs from the setting when that is 0.
  spdlog::info("master server listening on port {} ({}), {} game server(s)", ServerSockets::Port(),
               settings->webSocket ? "WebSocket" : "TCP", settings->gameServers.size());
  return process.runUntilSignal([&] { master.Stop(); });
}

}  // namespace Corvane::apps

int main(int argc, char** argv) { return Corvane::apps::run(argc, argv); }
