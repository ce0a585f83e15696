#pragma once
// The driver of a master server process: starts the socket server in master mode, then
// the networking client with one link to every configured game server, and drains the
// received frames on every fixed step. One per process: a second one stays inert.
// Thread safety: main thread only.

#include "net/server/GameServerInfo.hpp"
#include "net/server/Room.hpp"
#include "net/server/ServerOptions.hpp"

#include <string>
#include <vector>

namespace Corvane {

class CorvaneMasterServer {
 public:
  explicit CorvaneMasterServer(ServerOptions options);
  ~CorvaneMasterServer();
  CorvaneMasterServer(const CorvaneMasterServer&) = delete;
  CorvaneMasterServer& operator=(const CorvaneMasterServer&) = delete;

  // Settings.
  std::string IdPrefix;
  int PORT = 31000;
  int MaxConnections = 1000;
  bool useWebSocket = true;
  std::vector<GameServerInfo> gamerServerInstances;

  // Starts the server (throws std::runtime_error when it cannot listen); the links follow
  // once it is up.
  void Start();
  // One physics step: every received frame is handled here.
  void FixedUpdate();
  // Drops links to addresses no longer configured, then links the configured ones.
  void UpdateGameServerConnections();
  [[nodiscard]] std::vector<game_server::Room*> GetAllActiveRooms() const;
  // Closes the server and every link.
  void Stop();

  [[nodiscard]] bool isInstance() const { return instance_ == this; }
  [[nodiscard]] static CorvaneMasterServer* instance() { return instance_; }

 private:
  void onServerStarted();

  static inline CorvaneMasterServer* instance_ = nullptr;
  ServerOptions options_;
  std::uint64_t startedSubscription_ = 0;
  bool started_ = false;
};

}  // namespace Corvane
