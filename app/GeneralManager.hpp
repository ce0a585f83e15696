#pragma once

#include "api/APIManagerHost.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace tp::engine {
class Services;
}

namespace Velmora {

// The one application-wide controller: made on the start-up screen and kept across every
// screen load. Its start-up loads the profile, checks the latest version with the back end
// and opens the update, login or main screen; it owns logout, forced logout with the
// invalid-session message, and saving the profile on pause, resume and quit.
// The master-server session (connection, room search, room joins) joins this class with
// the lobby work; its address fields are here already because the version check sets them.
// Thread safety: main thread only.
class GeneralManager final : public tp::engine::Behaviour, public APIManagerHost {
 public:
  static constexpr const char* kInvalidSessionMessage = "Invalid Session Detected.\nPlease login again.";
  static constexpr const char* kUpdateMessage =
      "Update Available!!!\nYou need to install the updated application.\nDo you want to install now?";

  explicit GeneralManager(tp::engine::Services& services);
  ~GeneralManager() override;
  [[nodiscard]] static GeneralManager* instance();

  // Per-build configuration.
  bool ignoreAPI = false;         // every back-end request fails at once
  bool useLocalBundle = false;    // open room lists without looking up the game's bundle
  bool isPlayStoreBuild = false;  // store build (never blocked by the version check) or web build
  tp::engine::Ref<tp::engine::Text> VersionText;

  // Master-server address; unless useLocalIP is set the latest-version answer replaces it.
  bool useLocalIP = false;
  std::string ip = "127.0.0.1";
  int port = 31000;

  tp::engine::Routine CheckLatestVersion();
  tp::engine::Routine InitGame();
  void LoadMainScene();
  void LoadLoginScene();
  void LoadUpdateScene();
  void Logout();
  void ForceLogout() override;
  tp::engine::Routine ShowInvalidSession();
  void Quit();

  [[nodiscard]] bool apiIgnored() const override { return ignoreAPI; }
  void OnMasterServerAddress(const std::string& serverIp, int serverPort) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void detachAppEvents();

  tp::engine::Services& services_;
  tp::engine::Event<bool>::Id pauseListener_ = 0;
  tp::engine::Event<>::Id quitListener_ = 0;
};

}  // namespace Velmora
