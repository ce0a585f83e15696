/*
 * Claims the single manager slot in Awake, picks the server or client role in Start, and then
 * counts a shared tick in FixedUpdate while isFps is set. A server sends that tick as JSON; a
 * client runs its own count and corrects it in SetTick when the two drift apart. Start,
 * FixedUpdate and OnDestroy do nothing unless Awake set inCharge_, so a duplicate cannot disturb
 * the manager at work. OnDestroy removes the subscriptions and frees the slot for a later manager.
 */
#include "net/client/CorvaneManager.hpp"

#include "net/client/Client.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ScreenChangeNotice.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/SyncTick.hpp"
#include "net/shared/ThreadManager.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <cstdlib>

namespace Corvane {

namespace {

// This lies 1001 below the largest 32-bit value, so a server restarts its count before adding 1
// could overflow.
constexpr std::int32_t kTickWrap = 2147482646;

}  // namespace

void CorvaneManager::Awake() {
  world().application().setRunInBackground(true);
  if (instance_ != nullptr && instance_ != this) {
    world().destroy(gameObject());
    return;
  }
  instance_ = this;
  inCharge_ = true;
  gameObject().markPersistent();
  SharedVariables::setManagerSwitches(useWebSocket, useUDP);
  screenSubscription_ = world().screens().onScreenLoaded.add([](const std::string&) { ScreenChangeNotice::raise(); });
  quitSubscription_ = world().application().onQuit.add([this] { onQuit(); });
}

void CorvaneManager::Start() {
  if (!inCharge_) return;
  world().loop().setTargetFrameRate(60);
  if (TYPE == BuildType::isServer) {
    isServer_ = true;
    isClient_ = isHost_ = false;
    if (!serverRole.start) {
      NetLog::Error("This program has no server side of the networking layer");
      return;
    }
    if (serverRole.onServerStarted) {
      startedSubscription_ = serverRole.onServerStarted->add(
          [port = PORT] { NetLog::Log("Server Started on port " + std::to_string(port)); });
    }
    // A client that registers gets the tick at once instead of at the next multiple of 200,
    // so its sync objects are in step from the start.
    if (serverRole.onClientRegistered) {
      registeredSubscription_ = serverRole.onClientRegistered->add([this](const std::string& connectionId) {
        if (isFps && serverRole.sendTo) serverRole.sendTo(connectionId, tickJson());
      });
    }
    serverRole.start(MaxPlayers, PORT, IdPrefix);
  } else {
    isClient_ = true;
    isServer_ = isHost_ = false;
    CorvaneResponseHandler::instance().AddPermanentResponseListener("Sync_Tick", {this, &CorvaneManager::SetTick});
    NetworkChecker::attachFrameLoop(world().loop());
    if (network != nullptr) NetworkChecker::setNetworkInfo(network);
    Client::Initialize(IdPrefix, IP, PORT);
  }
}

void CorvaneManager::FixedUpdate() {
  if (!inCharge_) return;
  // Queued work runs before the count moves, so a Sync_Tick handled here is adopted first and then
  // advanced with this step.
  ThreadManager::UpdateMain();
  if (!isFps) return;
  setServerTick(ServerTick_ + 1);
  if (!isServer_ && !isHost_) return;
  bool restarted = false;
  if (ServerTick_ > kTickWrap) {
    setServerTick(2);
    restarted = true;
  }
  // A restart is sent at once because 2 is no multiple of 200; clients would otherwise run on with
  // the old count until tick 200.
  if (restarted || ServerTick_ % kTicksBetweenSyncs == 0) SendToAll(tickJson());
}

std::string CorvaneManager::tickJson() const {
  SyncTick tick;
  tick.serverTick = ServerTick_;
  return ServerExtensions::ToJson(tick);
}

void CorvaneManager::setServerTick(std::int32_t tick) {
  ServerTick_ = tick;
  // The interpolation tick trails by the configured delay: with the default of 2, tick 102 gives
  // 100.
  Interpolationtick_ = tick - TickBetweenPositionUpdates;
}

void CorvaneManager::SendToAll(const std::string& Data) {
  if (serverRole.sendToAll) serverRole.sendToAll(Data);
}

void CorvaneManager::SetTick(const std::string& rawjson) {
  const auto tick = ServerExtensions::FromJson<SyncTick>(rawjson);
  // With the default tolerance of 1, a local 500 stays when 501 arrives but becomes 503 when 503
  // arrives. Widening before the subtraction keeps a far-off received tick from overflowing.
  if (std::llabs(static_cast<long long>(ServerTick_) - tick.serverTick) > tickDivergenceTolerance)
    setServerTick(tick.serverTick);
}

void CorvaneManager::onQuit() {
  if (isServer_ || isHost_) {
    if (serverRole.close) serverRole.close();
  }
  if (isClient_ || isHost_) Client::DisconnectFromServer();
}

void CorvaneManager::OnDestroy() {
  // A duplicate destroyed by Awake returns here; going on would clear instance_ and remove the
  // tick listener of the manager in charge.
  if (!inCharge_) return;
  world().screens().onScreenLoaded.remove(screenSubscription_);
  world().application().onQuit.remove(quitSubscription_);
  if (serverRole.onServerStarted) serverRole.onServerStarted->remove(startedSubscription_);
  if (serverRole.onClientRegistered) serverRole.onClientRegistered->remove(registeredSubscription_);
  CorvaneResponseHandler::instance().RemoveListener("Sync_Tick");
  SharedVariables::setManagerSwitches(false, false);
  instance_ = nullptr;
  inCharge_ = false;
}

void CorvaneManager::reset() {
  instance_ = nullptr;
  isClient_ = isServer_ = isHost_ = false;
  serverRole = CorvaneServerRole{};
}

}  // namespace Corvane
