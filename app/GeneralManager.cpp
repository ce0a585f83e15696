/*
 * Takes the app from launch to its screens and reacts to the master server on the way. Start loads
 * the profile, then runs the version check, whose result leads to the main or login screen, to the
 * update screen or to a retry. The server connection is separate: listeners attach in Start, but
 * InitCorvane opens the connection later. A room search ends by joining, by running out of time or
 * by losing the connection, and each of these hides the loading indicators and clears
 * isFindingRoom.
 */
#include "app/GeneralManager.hpp"

#include "api/APIManager.hpp"
#include "api/APIStatus.hpp"
#include "app/DialogBoxController.hpp"
#include "app/GeneralFX.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Services.hpp"
#include "net/client/Client.hpp"
#include "net/client/GameRooms.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"

#include <spdlog/spdlog.h>

namespace Velmora {
namespace {
GeneralManager* live = nullptr;
}

GeneralManager::GeneralManager(tp::engine::Services& services) : services_(services) {}

GeneralManager::~GeneralManager() {
  if (live == this) live = nullptr;
}

GeneralManager* GeneralManager::instance() { return live; }

void GeneralManager::Awake() {
  live = this;
  gameObject().markPersistent();
  LocalPlayer::setStore(&services_.keyValueStore());
  auto& app = world().application();
  pauseListener_ = app.onPause.add([](bool) { LocalPlayer::SaveData(); });
  quitListener_ = app.onQuit.add([] { LocalPlayer::SaveData(); });
}

void GeneralManager::Start() {
  auto& app = world().application();
  app.setRunInBackground(true);
  // The connection itself opens only once the lobby has the user details.
  attachNetworkListeners();
  // Must come before the version check, which leads to InitGame asking LocalPlayer whether the
  // user is logged in.
  LocalPlayer::LoadData();
  StartCoroutine(CheckLatestVersion());
  if (VersionText) VersionText->text = std::string(isPlayStoreBuild ? "P - " : "W - ") + app.version();
}

void GeneralManager::OnDestroy() {
  detachAppEvents();
  detachNetworkListeners();
  if (live == this) live = nullptr;
}

void GeneralManager::detachAppEvents() {
  auto& app = world().application();
  app.onPause.remove(pauseListener_);
  app.onQuit.remove(quitListener_);
}

tp::engine::Routine GeneralManager::CheckLatestVersion() {
  const std::string id = APIStatus::CreateStatus("Get Latest Version");
  if (APIManager* api = APIManager::instance()) {
    api->GetLatestVersion(id);
  } else {
    spdlog::error("GeneralManager :: no API client; the version check cannot run");
    // Fails the request by hand, because with the status left at Waiting the coroutine would stay
    // in the wait below. It now takes the same retry path as a failed call.
    APIStatus::SetError(id, std::string(APIManager::kRequestError));
    APIStatus::SetStatus(id, Status::Failed);
  }
  co_await tp::engine::waitWhile([&id] { return APIStatus::GetStatus(id) == Status::Waiting; });

  GeneralFX* fx = GeneralFX::instance();
  if (APIStatus::GetStatus(id) != Status::Success) {
    const std::string error = APIStatus::GetError(id);
    if (fx != nullptr) {
      fx->ShowDialog(error);
      DialogBoxController* retry = fx->ShowDialog(
          error, [this] { StartCoroutine(CheckLatestVersion()); }, [this] { Quit(); });
      if (retry != nullptr) retry->RenameButtons("Retry", "Quit", "");
    }
  } else if (LocalVariable::isLatestVersion || isPlayStoreBuild) {
    // A store build gets here even when it is not the latest version.
    StartCoroutine(InitGame());
  } else if (fx != nullptr) {
    fx->ShowDialog(
        kUpdateMessage, [this] { LoadUpdateScene(); }, [this] { Quit(); });
  }
  // Removed last, as the branches above still read the status and its error; a retry creates its
  // own entry.
  APIStatus::RemoveStatus(id);
}

tp::engine::Routine GeneralManager::InitGame() {
  co_await tp::engine::seconds(1.0);
  if (LocalPlayer::isLoggedIn()) LoadMainScene();
  else LoadLoginScene();
}

void GeneralManager::LoadMainScene() { world().screens().load("MainScene"); }
void GeneralManager::LoadLoginScene() { world().screens().load("LoginScene"); }
void GeneralManager::LoadUpdateScene() { world().screens().load("UpdateScene"); }

void GeneralManager::Logout() { LoadLoginScene(); }

void GeneralManager::ForceLogout() {
  LoadLoginScene();
  // The coroutine outlives the change of screen because Awake made this object persistent.
  StartCoroutine(ShowInvalidSession());
}

tp::engine::Routine GeneralManager::ShowInvalidSession() {
  // Gives the login screen time to come up, so that the dialog goes on its canvas and not on the
  // screen being left.
  co_await tp::engine::endOfFrame();
  co_await tp::engine::seconds(0.2);
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowDialog(kInvalidSessionMessage);
}

void GeneralManager::Quit() { world().application().quit(); }

void GeneralManager::attachNetworkListeners() {
  connectedListener_ = Corvane::Client::onMasterServerConnected.add([this](bool again) { OnConnected(again); });
  disconnectedListener_ = Corvane::Client::onMasterServerDisConnected.add([this] { OnMasterDisconnected(); });
  logListener_ = Corvane::Client::onLog.add([this](const std::string& line) { OnLog(line); });
  roomJoinedListener_ =
      Corvane::GameRooms::OnRoomJoined.add([this](std::shared_ptr<Corvane::Room> room) { OnRoomJoined(room); });
  Corvane::Client::AddPermanentResponseListener("force_logout", {this, &GeneralManager::_ForceLogout});
}

void GeneralManager::detachNetworkListeners() {
  Corvane::Client::onMasterServerConnected.remove(connectedListener_);
  Corvane::Client::onMasterServerDisConnected.remove(disconnectedListener_);
  Corvane::Client::onLog.remove(logListener_);
  Corvane::GameRooms::OnRoomJoined.remove(roomJoinedListener_);
  Corvane::Client::RemoveResponseListener("force_logout");
}

void GeneralManager::InitCorvane() {
  // Further calls do nothing until ResetCorvane clears the flag.
  if (corvaneFlag_) return;
  corvaneFlag_ = true;
  // The ticket is set before connecting so that the connection attempt can use it.
  Corvane::Client::SetSeatTicket(LocalVariable::seatTicket);
  if (ticketRenewal) ticketRenewal->begin();
  Corvane::Client::ConnectToServer(ip, port, {Corvane::ConnectionProtocols::TCP}, true, LocalPlayer::userId());
}

void GeneralManager::ResetCorvane() {
  corvaneFlag_ = false;
  if (ticketRenewal) ticketRenewal->end();
  Corvane::Client::DisconnectFromServer();
}

void GeneralManager::OnConnected(bool isReconnected) {
  spdlog::info("Master Server Connected: isReconnected: {}", isReconnected ? "True" : "False");
  LocalVariable::serverID = Corvane::Client::MyID();
}

void GeneralManager::OnLog(const std::string& data) { spdlog::info("{}", data); }

void GeneralManager::OnRoomJoined(const std::shared_ptr<Corvane::Room>&) {
  // A join reported while another screen is up is ignored.
  if (world().screens().activeScreen() != "MainScene") return;
  spdlog::info("On Room Joined");
  if (GeneralFX* fx = GeneralFX::instance()) fx->HideLoading(nullptr);
  // Ends the FindRoom wait, which would otherwise run endRoomSearch later and hide loading
  // indicators shown by then. It stops this object's other coroutines too, so work that must go on
  // cannot be started before this line.
  StopAllCoroutines();
  world().screens().load("BridgeScene");
  LocalVariable::isFindingRoom = false;
}

void GeneralManager::_ForceLogout(const std::string&) { ForceLogout(); }

tp::engine::Routine GeneralManager::FindRoom(std::map<std::string, std::string> parameters, int minPlayers,
                                             int maxPlayers, int playerRemoveTime, int timeToDestroy) {
  // Numbers the searches so that a wait can tell whether its own is still current. Say this one is
  // 1: if the connection drops, endRoomSearch makes the counter 2, and a new search makes it 3.
  // When the first wait runs out, 1 differs from 3 and the new search is left alone.
  const std::uint64_t search = ++roomSearch_;
  LocalVariable::RoomParameters = parameters;
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowLoading();
  Corvane::GameRooms::FindRoom(parameters, maxPlayers, minPlayers, playerRemoveTime, timeToDestroy);
  co_await tp::engine::seconds(kFindRoomWaitSeconds);
  if (search == roomSearch_) endRoomSearch();
}

void GeneralManager::endRoomSearch() {
  ++roomSearch_;
  if (GeneralFX* fx = GeneralFX::instance()) fx->HideLoading(nullptr);
  LocalVariable::isFindingRoom = false;
}

// A search cannot be answered over a connection that is gone: end it now rather than let
// the player wait out the search under a spinner, and say why.
void GeneralManager::OnMasterDisconnected() {
  if (!LocalVariable::isFindingRoom) return;
  spdlog::warn("GeneralManager :: master server connection lost during a room search");
  endRoomSearch();
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowDialog(kCouldNotConnectMessage);
}

void GeneralManager::OnMasterServerAddress(const std::string& serverIp, int serverPort) {
  // With the local address in use, the one sent is ignored. Otherwise the values serve the next
  // InitCorvane that connects; a connection already open is not moved.
  if (useLocalIP) return;
  ip = serverIp;
  port = serverPort;
}

}  // namespace Velmora
