// tp-game-server: hosts rooms for a master server. Each room is a rummy table (the default)
// or, with --room-logic relay, relays its players' messages to all of them.

#include "apps/game_server/GameServerSettings.hpp"

#include "apps/server_common/ServerProgram.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/server/CorvaneServerBinding.hpp"
#include "net/server/MatchMaking.hpp"
#include "net/server/RelayRoom.hpp"
#include "net/server/RoomLoops.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/SharedVariables.hpp"
#include "table/TableRoom.hpp"

#include "engine/core/SteadyClock.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <spdlog/spdlog.h>

#include <iostream>
#include <memory>
#include <string_view>

namespace Corvane::apps {

std::string GameServerSettings::validate() const {
  if (maxPlayers < 1) return "maxPlayers: must be at least 1";
  if (roomLoops < 0 || roomLoops > 256) return "roomLoops: must be 0 to 256";
  if (std::string why = validateTable(); !why.empty()) return why;
  return validateShared();
}

int run(int argc, char** argv) {
  // The back end's server secret moves money: it comes from the settings file only, never from
  // a flag that every user of the machine can read in the process list.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--backend-server-secret")) {
      std::cerr << "backendServerSecret: put it in the --config file, not on the command line\n";
      return 2;
    }
  }
  int exitCode = 0;
  const auto settings = ServerProgram::loadSettings<GameServerSettings>("tp-game-server", "Tavrel Paplu game server",
                                                                        argc, argv, exitCode);
  if (!settings) return exitCode;
  ServerProgram process("tp-game-server", *settings);
  Server::onLogData.add([](const std::string& line) { spdlog::debug("{}", line); });
  Server::onLogErrorData.add([](const std::string& line) { spdlog::error("{}", line); });
  SharedVariables::setManagerSwitches(settings->webSocket, settings->udp);
  std::shared_ptr<IRoomController> controller;
  if (settings->roomLogic == "relay") controller = std::make_shared<RelayRoomController>();
  else controller = std::make_shared<tp::table::TableRoomController>(*settings, process.loop());
  MatchMaking::SetRoomController(controller);
  ServerOptions options = process.options();
  // Rooms that must stay on the main thread need no room loops.
  if (controller->roomsOnMainThread()) options.roomLoops = 1;
  else options.roomLoops = settings->roomLoops > 0 ? settings->roomLoops : RoomLoops::coresAvailable();
  if (!process.start([&] { Server::Start(settings->maxPlayers, settings->port, settings->idPrefix, options); }))
    return 1;
  // The networking tick lives on a server-mode driver component, in a world of its own that
  // runs a frame with each of the process's frames.
  tp::engine::SteadyClock tickClock;
  std::unique_ptr<tp::engine::World> tickWorld;
  if (settings->networkTick) {
    CorvaneServerBinding::attach();
    tickWorld = std::make_unique<tp::engine::World>(tickClock);
    tickWorld->build([&] {
      auto& manager = tickWorld->createObject("Corvane").addComponent<CorvaneManager>();
      manager.TYPE = BuildType::isServer;
      manager.isFps = true;
      manager.useWebSocket = settings->webSocket;  // the manager sets the process's transport switches
      manager.useUDP = settings->udp;
    });
    options.loop->addFrameHook([&tickWorld] { tickWorld->loop().runFrame(); });
  }
  spdlog::info("game server listening on port {} ({}{}), {} rooms on {}", ServerSockets::Port(),
               settings->webSocket ? "WebSocket" : "TCP", settings->udp ? " and UDP" : "", settings->roomLogic,
               options.roomLoops > 1 ? std::to_string(options.roomLoops) + " room loops" : "the main thread");
  const int code = process.runUntilSignal([] { Server::CloseServer(); });
  // The table rooms' controller polls the back end from a hook on the process's loop: it
  // goes while the loop is still there, not with the static state after it.
  MatchMaking::SetRoomController(nullptr);
  return code;
}

}  // namespace Corvane::apps

int main(int argc, char** argv) { return Corvane::apps::run(argc, argv); }
