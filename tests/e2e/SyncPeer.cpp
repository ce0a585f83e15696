// tp-sync-peer: a second real client for the object-sync end-to-end test. It signs in to the
// master server, takes a seat in the room {"game": "sync"}, then drives one object of its own
// (one unit to the right on every fixed step) and mirrors the other player's object, writing
// one line to standard output for each update its mirror takes and each refused update. When
// the file given by --leave-when appears it leaves the room and keeps moving.
//
//   tp-sync-peer --master-port N --user ID --drive OBJECT_ID --mirror OBJECT_ID --leave-when FILE

#include "net/client/Client.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/client/CorvaneSyncObj.hpp"
#include "net/client/GameRooms.hpp"
#include "net/client/Lobby_main.hpp"
#include "net/client/Room.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/SyncTick.hpp"
#include "net/shared/ServerExtensions.hpp"

#include "engine/core/RunLoop.hpp"
#include "engine/core/SteadyClock.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void say(const std::string& line) { std::cout << line << std::endl; }

// Moves its object one unit to the right on every fixed step.
class Mover final : public tp::engine::Behaviour {
 protected:
  void FixedUpdate() override {
    auto& transform = gameObject().transform();
    transform.setPosition({transform.position().x + 1.0f, transform.position().y});
  }
};

// Reports every update the mirrored object takes as its target.
class MirrorReport final : public tp::engine::Behaviour {
 public:
  Corvane::CorvaneSyncObj* mirror = nullptr;

 protected:
  void LateUpdate() override {
    if (mirror->lastSysTick() == reported_) return;
    reported_ = mirror->lastSysTick();
    say("took " + mirror->GetObjectID() + " tick " + std::to_string(reported_) + " at tick " +
        std::to_string(Corvane::CorvaneManager::instance()->ServerTick()) + " x " +
        std::to_string(static_cast<int>(mirror->target().Position.x)));
  }

 private:
  std::int32_t reported_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  for (const char* needed : {"--master-port", "--user", "--drive", "--mirror", "--leave-when"}) {
    if (args.count(needed) == 0) {
      std::cerr << "missing " << needed << "\n";
      return 2;
    }
  }
  std::signal(SIGTERM, [](int) { stopRequested = 1; });

  using namespace Corvane;
  tp::engine::SteadyClock clock;
  tp::engine::World world(clock);
  tp::engine::RunLoop runLoop(world.loop());
  world.build([&] {
    auto& manager = world.createObject("Corvane").addComponent<CorvaneManager>();
    manager.PORT = std::stoi(args["--master-port"]);
    manager.isFps = true;
    manager.useUDP = true;
  });
  Client::onLog.add([](const std::string& line) {
    if (line.find("Sync update dropped") != std::string::npos) say(line);
  });
  CorvaneResponseHandler::instance().AddPermanentResponseListener("Sync_Tick", [](const std::string& json) {
    say("synced tick " + std::to_string(ServerExtensions::FromJson<SyncTick>(json).serverTick));
  });

  enum class Step { SignIn, Seat, Seated, Playing, Leaving, Left } step = Step::SignIn;
  std::shared_ptr<Room> joined;
  GameRooms::OnRoomJoined.add([&](std::shared_ptr<Room> room) { joined = std::move(room); });
  const std::string user = args["--user"];
  world.loop().addFrameHook([&] {
    if (stopRequested) runLoop.requestStop();
    switch (step) {
      case Step::SignIn:
        if (!CorvaneManager::isClient()) break;  // the manager initialises the client when it starts
        Client::ConnectToServer("127.0.0.1", std::stoi(args["--master-port"]), {}, true, user);
        step = Step::Seat;
        break;
      case Step::Seat:
        if (!Client::isMasterConnected() || Client::MyID() != user) break;
        GameRooms::FindRoom({{"game", "sync"}}, 6, 1, 30, 0);
        step = Step::Seated;
        break;
      case Step::Seated:
        if (!joined || !Client::isGameServerConnected()) break;
        world.build([&] {
          auto& own = world.createObject("Own");
          own.transform().setPosition({0, 100});
          auto& driven = own.addComponent<CorvaneSyncObj>();
          driven.ObjectID = args["--drive"];
          driven.isLocalMovementDriven = true;
          driven.SyncOnserver = true;
          driven.SyncWithInRoom = true;
          driven.HandleClientReconcile = false;  // the relay room echoes our own updates; it is no authority
          own.addComponent<Mover>();
          auto& other = world.createObject("Mirror");
          auto& mirror = other.addComponent<CorvaneSyncObj>();
          mirror.ObjectID = args["--mirror"];
          mirror.SyncWithInRoom = true;
          other.addComponent<MirrorReport>().mirror = &mirror;
        });
        say("seated in " + joined->roomId);
        step = Step::Playing;
        break;
      case Step::Playing:
        if (!std::filesystem::exists(args["--leave-when"])) break;
        joined->LeaveRoom();
        step = Step::Leaving;
        break;
      case Step::Leaving:
        if (Lobby_main::ActiveRoom()) break;
        say("left the room");
        step = Step::Left;
        break;
      case Step::Left:
        break;
    }
  });
  runLoop.run();
  Client::DisconnectFromServer();
  return 0;
}
