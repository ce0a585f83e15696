#pragma once
// The component that starts and drives the networking layer. In client mode it initialises
// the client, registers the "Sync_Tick" listener, relays screen changes to the listener
// tables and drains the main-thread queue on every fixed step: the one place where received
// frames reach the application. In server mode it hands start, close and sends to the
// server side, which links itself in through `serverRole`. One per process: a second
// manager removes its own object.
// Thread safety: main thread only.

#include "net/client/CorvaneServerRole.hpp"

#include "engine/core/Event.hpp"
#include "engine/scene/Behaviour.hpp"

#include <cstdint>
#include <functional>
#include <string>

namespace tp::engine {
class NetworkInfo;
}

namespace Corvane {

enum class BuildType : std::int32_t { isServer = 0, isClient = 1 };

class CorvaneManager final : public tp::engine::Behaviour {
 public:
  // The server side, installed by the server library.
  static inline CorvaneServerRole serverRole;

  // Settings.
  BuildType TYPE = BuildType::isClient;
  std::string IP = "127.0.0.1";
  std::int32_t PORT = 30000;
  std::string IdPrefix;
  std::int32_t MaxPlayers = 100;
  bool useWebSocket = false;
  bool useUDP = false;
  bool isFps = false;
  std::int32_t TickBetweenPositionUpdates = 2;
  std::int32_t tickDivergenceTolerance = 1;
  // The platform's network report for the availability watch (the operating system's when null).
  tp::engine::NetworkInfo* network = nullptr;

  static constexpr std::int32_t TICKS_PER_SEC = 30;
  // A ticking server sends its tick to every client this often (and when it restarts).
  static constexpr std::int32_t kTicksBetweenSyncs = 200;

  [[nodiscard]] static CorvaneManager* instance() { return instance_; }
  [[nodiscard]] static bool isClient() { return isClient_; }
  [[nodiscard]] static bool isServer() { return isServer_; }
  [[nodiscard]] static bool isHost() { return isHost_; }

  [[nodiscard]] std::int32_t ServerTick() const { return ServerTick_; }
  void setServerTick(std::int32_t tick);
  [[nodiscard]] std::int32_t Interpolationtick() const { return Interpolationtick_; }

  // A server's layer message to every registered client.
  void SendToAll(const std::string& Data);
  // The client's "Sync_Tick" listener.
  void SetTick(const std::string& rawjson);

  static void reset();

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void onQuit();
  [[nodiscard]] std::string tickJson() const;

  static inline CorvaneManager* instance_ = nullptr;
  static inline bool isClient_ = false;
  static inline bool isServer_ = false;
  static inline bool isHost_ = false;

  std::int32_t ServerTick_ = 0;
  std::int32_t Interpolationtick_ = 0;
  bool inCharge_ = false;
  tp::engine::Event<const std::string&>::Id screenSubscription_ = 0;
  tp::engine::Event<>::Id quitSubscription_ = 0;
  tp::engine::Event<>::Id startedSubscription_ = 0;
  tp::engine::Event<const std::string&>::Id registeredSubscription_ = 0;
};

}  // namespace Corvane
