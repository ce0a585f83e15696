/*
 * Runs the step from a tapped game to its room list. SetData starts a routine that fills the
 * panel, resets the shared progress values and looks up the game's bundle; that routine starts a
 * second one, which polls LocalVariable until the content is ready and then opens the rooms.
 * BundleLoader is the other side of that exchange and sets the ready flag.
 */
#include "lobby/GameDownloadController.hpp"

#include "lobby/LobbyWidgets.hpp"
#include "lobby/MainSceneUiHandler.hpp"

#include "app/GeneralFX.hpp"
#include "app/GeneralManager.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/ui/Button.hpp"
#include "session/LocalVariable.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace Velmora {
namespace {

using tp::engine::GameObject;

// Set by Awake and cleared by the destructor, so it is null while no loader is alive.
BundleLoader* liveLoader = nullptr;

// Empty text counts as blank, since all_of is true for an empty range. Taking unsigned char
// matters: isspace is undefined for negative values other than EOF.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Turns a fraction into percent digits, so 0.5 becomes "50". to_chars writes no terminating zero,
// hence the string is built from the range up to `end`.
std::string percentText(float fraction) {
  char buffer[32];
  const double percent = ValueExtensions::RoundOff(static_cast<double>(fraction) * 100.0);
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), percent).ptr;
  return std::string(buffer, end);
}

}  // namespace

GameDownloadController& GameDownloadController::Build(GameObject& parent) {
  GameObject& root = parent.addChild("GameDownload");
  root.transform().stretchToParent();
  root.addComponent<tp::engine::Image>().color = {0.0f, 0.0f, 0.0f, 0.6f};
  auto& panel = root.addComponent<GameDownloadController>();
  GameObject& box = root.addChild("Box");
  box.transform().sizeDelta = {860.0f, 700.0f};
  box.addComponent<tp::engine::Image>("dialog_bg");
  panel.Content = &box;
  panel.GameIcon = &LobbyWidgets::AddImage(box, "GameIcon", "", {300.0f, 300.0f}, {0.0f, 130.0f});
  panel.GameName = &LobbyWidgets::AddLabel(box, "GameName", "", {780.0f, 80.0f}, {0.0f, -70.0f}, 44);
  LobbyWidgets::AddButton(box, "CloseBtn", "X", {90.0f, 90.0f}, {370.0f, 300.0f}, "button_red").onClick.add([&panel] {
    panel.CloseDownloadBox();
  });
  GameObject& download = box.addChild("DownloadBox");
  download.transform().sizeDelta = {780.0f, 160.0f};
  download.transform().anchoredPosition = {0.0f, -220.0f};
  LobbyWidgets::AddImage(download, "ProgressBack", "slider_bg", {740.0f, 40.0f}, {0.0f, 30.0f});
  panel.ProgressBar = &LobbyWidgets::AddImage(download, "ProgressBar", "button_green", {740.0f, 40.0f}, {0.0f, 30.0f});
  panel.ProgressText = &LobbyWidgets::AddLabel(download, "ProgressText", "", {740.0f, 60.0f}, {0.0f, -40.0f}, 30);
  panel.DownloadBox = &download;
  root.setActive(false);
  return panel;
}

void GameDownloadController::SetData(const APIClasses::GetGameDetails_Game& game) { StartCoroutine(_SetData(game)); }

void GameDownloadController::CloseDownloadBox() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  Hide();
}

void GameDownloadController::SetProgress() {
  ProgressBar->setFillAmount(LocalVariable::gameLoadPercent);
  ProgressText->text = "Downloading (" + percentText(LocalVariable::gameLoadPercent) + "%)";
}

// Takes `game` by value, because the routine goes on after its first wait, when the caller's
// record may be gone.
tp::engine::Routine GameDownloadController::_SetData(APIClasses::GetGameDetails_Game game) {
  co_await tp::engine::endOfFrame();
  DownloadBox->setActive(false);
  const GeneralFX* fx = GeneralFX::instance();
  const GameData* art = fx != nullptr ? fx->GetGameData(game.hiddenName) : nullptr;
  GameIcon->sprite = art != nullptr ? art->squareIcon : std::string();
  GameName->text = game.displayName;
  // These values are shared by all games. They must be reset before _LoadBundle starts, or a true
  // left by an earlier game would open the room list at once.
  LocalVariable::isGameDownloaded = false;
  LocalVariable::gameLoadPercent = 0.0f;
  SetProgress();

  const GeneralManager* manager = GeneralManager::instance();
  // With local bundles the catalogue is not consulted, so a game without an entry there still goes
  // ahead, with an empty bundle name and address.
  if (manager != nullptr && manager->useLocalBundle) {
    StartCoroutine(_LoadBundle("", "", game));
    co_return;
  }
  const auto& bundles = LocalVariable::Bundles;
  const auto bundle =
      std::find_if(bundles.begin(), bundles.end(), [&game](const auto& entry) { return entry.id == game.bundleId; });
  BundleLoader* loader = BundleLoader::instance();
  // The end check must come first, since the address test reads through the iterator.
  if (bundle == bundles.end() || blank(bundle->androidUrl) || loader == nullptr) {
    if (GeneralFX* feedback = GeneralFX::instance()) feedback->ShowDialog(kNoBundleMessage);
    Hide();
    co_return;
  }
  if (loader->isDownloadNeeded(bundle->name, bundle->androidUrl)) DownloadBox->setActive(true);
  StartCoroutine(_LoadBundle(bundle->name, bundle->androidUrl, game));
}

tp::engine::Routine GameDownloadController::_LoadBundle(std::string bundleId, std::string bundleUrl,
                                                        APIClasses::GetGameDetails_Game game) {
  if (BundleLoader* loader = BundleLoader::instance()) {
    // The fetch runs as the loader's routine and not the panel's, so its handle is kept for
    // OnHidden to stop it.
    loading_ = loader->StartCoroutine(loader->GetAssetBundle(game.hiddenName, bundleId, bundleUrl));
  }
  for (;;) {
    // Sampled before the progress update and the wait, so the final progress is written and a
    // frame ends before the hand-over, even when the content is ready on the first pass.
    const bool ready = LocalVariable::isGameDownloaded;
    SetProgress();
    co_await tp::engine::endOfFrame();
    if (ready) break;
  }
  if (MainSceneUiHandler* ui = MainSceneUiHandler::instance()) ui->LoadRooms(game);
}

void GameDownloadController::OnHidden() {
  if (BundleLoader* loader = BundleLoader::instance()) loader->StopCoroutine(loading_);
}

// --- content loader --------------------------------------------------------------------

BundleLoader* BundleLoader::instance() { return liveLoader; }

BundleLoader::~BundleLoader() {
  // Clears the pointer only if it is still this loader, so destroying an older one does not
  // unregister its successor.
  if (liveLoader == this) liveLoader = nullptr;
}

void BundleLoader::Awake() { liveLoader = this; }

// Ends without waiting and ignores its arguments; the flag it sets is what _LoadBundle polls. The
// progress value stays at the 0 that _SetData wrote.
tp::engine::Routine BundleLoader::GetAssetBundle(std::string, std::string, std::string) {
  LocalVariable::isGameDownloaded = true;
  co_return;
}

bool BundleLoader::isDownloadNeeded(const std::string&, const std::string&) const { return false; }

}  // namespace Velmora
