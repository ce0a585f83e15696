/*
 * Creates feedback objects from templates and tracks those it may have to close later. Dialogs go
 * into dialogList and loading indicators into loadingList, oldest first, while a toast is left to
 * a coroutine that destroys it after its time. Closing a dialog runs in stages: CloseDialog picks
 * it, AnimateCloseDialog marks it as closing, and closeAnimation shrinks it, drops its entry and
 * destroys it. Sounds go through sourceList, which Start fills in the order of audioClips. The
 * lists hold Ref handles that are tested before use, since an object can be gone before its entry
 * is.
 */
#include "app/GeneralFX.hpp"

#include "app/CustomAnimations.hpp"
#include "app/DialogBoxController.hpp"
#include "app/FeedbackTemplates.hpp"
#include "app/LoadingController.hpp"
#include "session/LocalPlayer.hpp"
#include "app/ValueExtensions.hpp"
#include "app/Vibration.hpp"
#include "app/VideoPlayerController.hpp"
#include "app/detail/ClipName.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Services.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace Velmora {
namespace {

// The instance that woke last; other classes reach the service through instance() and must expect
// null.
GeneralFX* live = nullptr;

using tp::engine::GameObject;
using tp::engine::Ref;
using tp::engine::ScreenOrientation;

}  // namespace

GeneralFX::GeneralFX(tp::engine::Services& services)
    : dialogBox(&FeedbackTemplates::Dialog),
      toastBox(&FeedbackTemplates::Toast),
      loadingBox(&FeedbackTemplates::Loading),
      videoPlayer(&VideoPlayerController::Template),
      services_(services) {}

GeneralFX::~GeneralFX() {
  if (live == this) live = nullptr;
}

GeneralFX* GeneralFX::instance() { return live; }

void GeneralFX::Awake() {
  live = this;
  Vibration::setDevice(&services_.vibration());
}

void GeneralFX::Start() {
  sourceList.clear();
  // One player per clip, in the same order, because player() uses an index into audioClips to pick
  // from sourceList. Changing audioClips after Start would break that match.
  for (const std::string& clip : audioClips) sourceList.push_back(services_.audio().createPlayer(clip));
}

void GeneralFX::OnDestroy() {
  if (live == this) live = nullptr;
}

GameObject& GeneralFX::ActiveCanvasTransform() const {
  tp::engine::World& w = world();
  for (std::size_t i = 0; i < w.rootCount(); ++i) {
    // Roots waiting to be destroyed are passed over, as anything put under one would go with it,
    // for instance during a change of screen.
    GameObject& root = w.root(i);
    if (root.activeInHierarchy() && !root.destroyPending() && root.compareTag("canvas")) return root;
  }
  return gameObject();
}

// ---- dialogs -------------------------------------------------------------------------

DialogBoxController* GeneralFX::ShowDialog(const std::string& message, Action onYesClicked, Action onNoClicked,
                                           bool isAutoRejectEnabled, GameObject* parent) {
  if (message.empty()) return nullptr;
  spdlog::info("Dialog :: {}", message);
  GameObject& dialog = world().instantiate(dialogBox, parent != nullptr ? parent : &ActiveCanvasTransform());
  auto* controller = dialog.getComponent<DialogBoxController>();
  if (controller == nullptr) {
    world().destroy(dialog);
    return nullptr;
  }
  // Copied before the moves on the next line leave both actions unusable.
  Action back = onNoClicked ? onNoClicked : onYesClicked;
  controller->SetData(message, std::move(onYesClicked), std::move(onNoClicked), isAutoRejectEnabled);
  controller->ShowDialog();
  dialogList.push_back({&dialog, std::move(back), false});
  return controller;
}

void GeneralFX::ShowExitDialog() {
  // The empty no-action is there to get the Yes and No buttons; without it SetData would show OK
  // alone.
  if (DialogBoxController* controller = ShowDialog(
          "Do you want to exit the app?", [this] { world().application().quit(); }, [] {})) {
    if (DialogEntry* entry = entryOf(controller->gameObject())) entry->backAction = nullptr;
  }
}

// A dialog counts as open until its closing animation has ended and its entry is removed.
bool GeneralFX::isDialogOpen() const {
  return std::any_of(dialogList.begin(), dialogList.end(),
                     [](const DialogEntry& e) { return e.dialog.get() != nullptr; });
}

GeneralFX::DialogEntry* GeneralFX::entryOf(const GameObject& dialog) {
  for (DialogEntry& entry : dialogList) {
    if (entry.dialog.get() == &dialog) return &entry;
  }
  return nullptr;
}

void GeneralFX::CloseDialog(DialogBoxController* controller) {
  if (controller != nullptr) {
    AnimateCloseDialog(controller->gameObject());
    return;
  }
  // The back key: the newest dialog still open answers with its back action.
  for (auto it = dialogList.rbegin(); it != dialogList.rend(); ++it) {
    GameObject* dialog = it->dialog.get();
    if (dialog == nullptr || it->closing) continue;
    auto* owner = dialog->getComponent<DialogBoxController>();
    // A dialog whose button action is still running has isClosing() set before its entry is
    // marked. Passing over it sends the back key to the next older dialog.
    if (owner != nullptr && owner->isClosing()) continue;
    // Stops a button or the countdown from giving a second answer while the box shrinks.
    if (owner != nullptr) owner->markClosing();
    // A copy, because the action may open a dialog, and the growth of dialogList could move the
    // entry that holds it.
    const Action back = it->backAction;
    AnimateCloseDialog(*dialog);
    if (back) back();
    return;
  }
}

void GeneralFX::AnimateCloseDialog(GameObject& dialog) {
  DialogEntry* entry = entryOf(dialog);
  if (entry != nullptr) {
    // A second request, such as a tap's own CloseDialog after its action has already closed the
    // dialog, must not start another animation.
    if (entry->closing) return;
    entry->closing = true;
  }
  if (auto* controller = dialog.getComponent<DialogBoxController>()) controller->markClosing();
  StartCoroutine(closeAnimation(&dialog));
}

// Takes a Ref rather than a plain reference because the dialog may be destroyed while the
// coroutine waits.
tp::engine::Routine GeneralFX::closeAnimation(Ref<GameObject> dialog) {
  if (dialog && dialog->childCount() > 0) {
    // Child 0 is the box in the default template; the dimmed root stays in place until the box has
    // shrunk.
    tp::engine::Routine shrink = CustomAnimations::Scale(&dialog->child(0), {1, 1, 1}, {0, 0, 0}, 5.0f);
    co_await shrink;
  }
  // Read again after the wait. If the dialog has been destroyed meanwhile, this is null and the
  // erase below still drops its dead entry.
  GameObject* gone = dialog.get();
  std::erase_if(dialogList,
                [gone](const DialogEntry& e) { return e.dialog.get() == nullptr || e.dialog.get() == gone; });
  if (gone != nullptr) {
    gone->setActive(false);
    world().destroy(*gone);
  }
}

// ---- loading and toasts --------------------------------------------------------------

LoadingController* GeneralFX::ShowLoading() {
  GameObject& indicator = world().instantiate(loadingBox, &ActiveCanvasTransform());
  auto* controller = indicator.getComponent<LoadingController>();
  if (controller == nullptr) {
    world().destroy(indicator);
    return nullptr;
  }
  loadingList.emplace_back(controller);
  return controller;
}

bool GeneralFX::isLoadingOpen() const {
  return std::any_of(loadingList.begin(), loadingList.end(), [](const auto& ref) { return ref.get() != nullptr; });
}

void GeneralFX::HideLoading(LoadingController* controller) {
  if (controller != nullptr) {
    // The list is cleaned before the object is destroyed, and handles whose indicator has already
    // gone are dropped at the same time.
    std::erase_if(loadingList, [controller](const auto& ref) { return ref.get() == controller || !ref; });
    world().destroy(controller->gameObject());
    return;
  }
  for (auto it = loadingList.rbegin(); it != loadingList.rend(); ++it) {
    if (LoadingController* open = it->get()) world().destroy(open->gameObject());
  }
  loadingList.clear();
}

void GeneralFX::ShowToast(const std::string& message, double duration, const std::string& bg, GameObject* parent) {
  if (message.empty()) return;
  GameObject& toast = world().instantiate(toastBox, parent != nullptr ? parent : &ActiveCanvasTransform());
  toast.transform().anchoredPosition = {};
  toast.transform().setLocalScale(1.0f);
  if (!bg.empty()) {
    if (auto* image = toast.getComponent<tp::engine::Image>()) image->sprite = bg;
  }
  if (toast.childCount() > 0) {
    if (auto* text = toast.child(0).getComponent<tp::engine::Text>()) text->text = message;
  }
  StartCoroutine(destroyAfter(&toast, duration));
}

tp::engine::Routine GeneralFX::destroyAfter(Ref<GameObject> object, double seconds) {
  co_await tp::engine::seconds(seconds);
  if (object) world().destroy(*object);
}

// ---- video ---------------------------------------------------------------------------

void GeneralFX::ShowVideoPlayer(const std::string& url, GameObject* parent) {
  if (url.empty()) return;
  // One player at a time: the old one is closed first, so videoPlayerObj does not lose track of
  // it.
  CloseVideo();
  GameObject& player = world().instantiate(videoPlayer, parent != nullptr ? parent : &ActiveCanvasTransform());
  videoPlayerObj = &player;
  if (auto* controller = player.getComponent<VideoPlayerController>()) controller->Play(url);
}

// Destruction can lag behind the request, so a player already due to go counts as closed.
bool GeneralFX::isVideoOpen() const { return videoPlayerObj.get() != nullptr && !videoPlayerObj->destroyPending(); }

void GeneralFX::CloseVideo() {
  if (GameObject* open = videoPlayerObj.get()) world().destroy(*open);
  videoPlayerObj.reset();
}

VideoPlayerController* GeneralFX::videoPlayerController() const {
  GameObject* open = videoPlayerObj.get();
  return open != nullptr ? open->getComponent<VideoPlayerController>() : nullptr;
}

// ---- sounds and vibration ------------------------------------------------------------

tp::engine::AudioPlayer* GeneralFX::player(const std::string& clipName) const {
  const std::size_t index = detail::clipIndex(audioClips, clipName);
  // The bounds check covers a call before Start, when sourceList is still empty, and any index
  // past its end; both give null.
  return index < sourceList.size() ? sourceList[index].get() : nullptr;
}

void GeneralFX::PlayClip(const std::string& clipName) {
  if (!LocalPlayer::isSoundEnabled()) return;
  if (auto* source = player(clipName)) source->play();
}

void GeneralFX::StopClip(const std::string& clipName) {
  if (auto* source = player(clipName)) source->stop();
}

void GeneralFX::PlayMusic(const std::string& clipName, float volume) {
  // The switch is read when music starts; a loop already playing goes on until it is stopped.
  if (!LocalPlayer::isMusicEnabled()) return;
  if (auto* source = player(clipName)) {
    source->setLoop(true);
    source->setVolume(volume);
    source->play();
  }
}

void GeneralFX::StopMusic(const std::string& clipName) { StopClip(clipName); }

bool GeneralFX::isPlaying(const std::string& clipName) const {
  const auto* source = player(clipName);
  return source != nullptr && source->isPlaying();
}

void GeneralFX::Vibrate(int milliseconds) {
  if (LocalPlayer::isVibrateEnabled()) Vibration::Vibrate(milliseconds);
}

const GameData* GeneralFX::GetGameData(const std::string& hiddenName) const {
  auto it = std::find_if(Games.begin(), Games.end(), [&](const GameData& g) { return g.hiddenName == hiddenName; });
  // Points into Games, so the result is valid until that vector is changed.
  return it == Games.end() ? nullptr : &*it;
}

std::string GeneralFX::GetProfilePicture(int avtarIndex, bool isBot) const {
  const auto index = ValueExtensions::GetProfilePicture(avtarIndex, isBot, static_cast<int>(Avatars.size()));
  return index ? Avatars[static_cast<std::size_t>(*index)] : std::string();
}

// ---- orientation ---------------------------------------------------------------------

void GeneralFX::SetOrientation(Orientation orientation) {
  auto& screen = services_.orientation();
  // The portrait autorotate flag tells which way the screen is set. RotateToLandscape turns it
  // off, so a later request for landscape starts nothing; the landscape-left flag does the same
  // job for portrait.
  if (orientation == Orientation::Landscape && screen.autorotate(ScreenOrientation::Portrait)) {
    StartCoroutine(RotateToLandscape());
  } else if (orientation == Orientation::Portrait && screen.autorotate(ScreenOrientation::LandscapeLeft)) {
    StartCoroutine(RotateToPortrait());
  }
}

tp::engine::Routine GeneralFX::RotateToLandscape() {
  auto& screen = services_.orientation();
  // Forces the turn first and hands over to autorotation a frame later, once portrait has been
  // ruled out, so that the way the device is held cannot turn the screen back.
  screen.setOrientation(ScreenOrientation::LandscapeLeft);
  co_await tp::engine::endOfFrame();
  screen.setAutorotate(ScreenOrientation::Portrait, false);
  screen.setAutorotate(ScreenOrientation::PortraitUpsideDown, false);
  screen.setAutorotate(ScreenOrientation::LandscapeLeft, true);
  screen.setAutorotate(ScreenOrientation::LandscapeRight, true);
  screen.setOrientation(ScreenOrientation::AutoRotation);
}

tp::engine::Routine GeneralFX::RotateToPortrait() {
  auto& screen = services_.orientation();
  screen.setOrientation(ScreenOrientation::Portrait);
  co_await tp::engine::endOfFrame();
  // Upright portrait is the one direction left on, so autorotation keeps the screen there.
  screen.setAutorotate(ScreenOrientation::Portrait, true);
  screen.setAutorotate(ScreenOrientation::PortraitUpsideDown, false);
  screen.setAutorotate(ScreenOrientation::LandscapeLeft, false);
  screen.setAutorotate(ScreenOrientation::LandscapeRight, false);
  screen.setOrientation(ScreenOrientation::AutoRotation);
}

}  // namespace Velmora
