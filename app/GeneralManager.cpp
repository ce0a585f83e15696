#include "app/GeneralManager.hpp"

#include "api/APIManager.hpp"
#include "api/APIStatus.hpp"
#include "app/DialogBoxController.hpp"
#include "app/GeneralFX.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Services.hpp"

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
  // The master-server session attaches its networking listeners here, before the profile
  // loads; the connection itself opens only once the lobby has the user details.
  LocalPlayer::LoadData();
  StartCoroutine(CheckLatestVersion());
  if (VersionText) VersionText->text = std::string(isPlayStoreBuild ? "P - " : "W - ") + app.version();
}

void GeneralManager::OnDestroy() {
  detachAppEvents();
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
    StartCoroutine(InitGame());
  } else if (fx != nullptr) {
    fx->ShowDialog(
        kUpdateMessage, [this] { LoadUpdateScene(); }, [this] { Quit(); });
  }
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
  StartCoroutine(ShowInvalidSession());
}

tp::engine::Routine GeneralManager::ShowInvalidSession() {
  co_await tp::engine::endOfFrame();
  co_await tp::engine::seconds(0.2);
  if (GeneralFX* fx = GeneralFX::instance()) fx->ShowDialog(kInvalidSessionMessage);
}

void GeneralManager::Quit() { world().application().quit(); }

void GeneralManager::OnMasterServerAddress(const std::string& serverIp, int serverPort) {
  if (useLocalIP) return;
  ip = serverIp;
  port = serverPort;
}

}  // namespace Velmora
