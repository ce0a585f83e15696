#pragma once

#include "api/APIManagerHost.hpp"
#include "app/SeatTicketRenewal.hpp"
#include "engine/core/Event.hpp"
#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tp::engine {
class Services;
}
namespace Corvane {
inline namespace game_client {
class Room;  // net/client/Room.hpp
}  // namespace game_client
}  // namespace Corvane

namespace Velmora {

// The one application-wide controller: made on the start-up screen and kept across every
// screen load. Its start-up loads the profile, checks the latest version with the back end
// and opens the update, login or main screen; it owns logout, forced logout with the
// invalid-session message, and saving the profile on pause, resume and quit.
// It also owns the one master-server session: the lobby opens it once the user details are
// in (InitCorvane), the login screen drops it (ResetCorvane), and while it is open its seat
// ticket is renewed (ticketRenewal, a SeatTicketRenewal on the same object); a room search
// (FindRoom) waits up to 5 seconds for the matchmaker, and a room joined from the lobby leads
// to the bridge.
// A master connection lost during a search ends the search with the could-not-connect
// message, so no search is left running without a connection.
// Thread safety: main thread only.
class GeneralManager final : public tp::engine::Behaviour, public APIManagerHost {
 public:
  static constexpr const char* kInvalidSessionMessage = "Invalid Session Detected.\nPlease login again.";
  static constexpr const char* kCouldNotConnectMessage = "Could not connect to Server.\nPlease try again later.";
  static constexpr double kFindRoomWaitSeconds = 5.0;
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
  // Renews the session's seat ticket while the master-server session is open.
  tp::engine::Ref<SeatTicketRenewal> ticketRenewal;

  // Master-server address; unless useLocalIP is set the latest-version answer replaces it.
  bool useLocalIP = false;
  std::string ip = "127.0.0.1";
  int port = 31000;
  // The master-server connection has been started and not reset since.
  [[nodiscard]] bool corvaneFlag() const { return corvaneFlag_; }

  void InitCorvane();
  void ResetCorvane();
  void OnConnected(bool isReconnected);
  void OnLog(const std::string& data);
  void OnRoomJoined(const std::shared_ptr<Corvane::Room>& room);
  void _ForceLogout(const std::string& rawJson);
  // The room search the room list starts (with LocalVariable::isFindingRoom set).
  tp::engine::Routine FindRoom(std::map<std::string, std::string> parameters, int minPlayers, int maxPlayers,
                               int playerRemoveTime, int timeToDestroy);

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
  void attachNetworkListeners();
  void detachNetworkListeners();
  void OnMasterDisconnected();
  void endRoomSearch();

  tp::engine::Services& services_;
  tp::engine::Event<bool>::Id pauseListener_ = 0;
  tp::engine::Event<>::Id quitListener_ = 0;
  tp::engine::Event<bool>::Id connectedListener_ = 0;
  tp::engine::Event<>::Id disconnectedListener_ = 0;
  tp::engine::Event<const std::string&>::Id logListener_ = 0;
  tp::engine::Event<std::shared_ptr<Corvane::Room>>::Id roomJoinedListener_ = 0;
  bool corvaneFlag_ = false;
  std::uint64_t roomSearch_ = 0;  // counts searches, so a superseded search's wait ends quietly
};

}  // namespace Velmora
