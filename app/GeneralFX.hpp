#pragma once

#include "app/GameData.hpp"
#include "app/Orientation.hpp"
#include "engine/core/Routine.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/Template.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tp::engine {
class AudioPlayer;
class Services;
}  // namespace tp::engine

namespace Velmora {

class DialogBoxController;
class LoadingController;
class VideoPlayerController;

// The app-wide feedback service, living with the persistent application controller: stacks
// dialogs, loading indicators and toasts on the active screen, plays the lobby's sounds and
// music, vibrates, opens the video player, holds the configured art and turns the screen.
// Sounds and vibration honour the profile's switches; stopping always works.
// Thread safety: main thread only.
class GeneralFX final : public tp::engine::Behaviour {
 public:
  using Action = std::function<void()>;

  explicit GeneralFX(tp::engine::Services& services);
  ~GeneralFX() override;
  [[nodiscard]] static GeneralFX* instance();

  tp::engine::Template dialogBox;
  tp::engine::Template toastBox;
  tp::engine::Template loadingBox;
  tp::engine::Template videoPlayer;
  std::vector<std::string> Avatars;     // sprite names; the last is the generic avatar
  std::vector<std::string> audioClips;  // clip names, matched ignoring letter case
  std::vector<GameData> Games;

  // The first active screen root tagged "canvas", else this service's own object.
  [[nodiscard]] tp::engine::GameObject& ActiveCanvasTransform() const;

  // A question (with a no-action) or a message; nothing and null for an empty message.
  DialogBoxController* ShowDialog(const std::string& message, Action onYesClicked = {}, Action onNoClicked = {},
                                  bool isAutoRejectEnabled = false, tp::engine::GameObject* parent = nullptr);
  void ShowExitDialog();
  [[nodiscard]] bool isDialogOpen() const;
  // With a controller: closes that dialog. Without one (the back key): the newest open
  // dialog runs its back action (a question's no-action, a message's OK action) and closes.
  void CloseDialog(DialogBoxController* controller);
  void AnimateCloseDialog(tp::engine::GameObject& dialog);

  LoadingController* ShowLoading();
  [[nodiscard]] bool isLoadingOpen() const;
  // With a controller: removes that one; without one: every indicator, newest first.
  void HideLoading(LoadingController* controller);

  // Nothing for an empty message; `bg` is a sprite name ("" keeps the template's).
  void ShowToast(const std::string& message, double duration = 2.0, const std::string& bg = {},
                 tp::engine::GameObject* parent = nullptr);

  // Nothing for an empty address; replaces an open player.
  void ShowVideoPlayer(const std::string& url, tp::engine::GameObject* parent = nullptr);
  [[nodiscard]] bool isVideoOpen() const;
  void CloseVideo();
  [[nodiscard]] VideoPlayerController* videoPlayerController() const;

  void PlayClip(const std::string& clipName);
  void StopClip(const std::string& clipName);
  void PlayMusic(const std::string& clipName, float volume);
  void StopMusic(const std::string& clipName);
  void Vibrate(int milliseconds);
  void PlayButtonSound() { PlayClip("button"); }
  [[nodiscard]] bool isPlaying(const std::string& clipName) const;

  [[nodiscard]] const GameData* GetGameData(const std::string& hiddenName) const;
  // The avatar sprite of a player's avatar index ("" when no avatars are configured).
  [[nodiscard]] std::string GetProfilePicture(int avtarIndex, bool isBot) const;

  void SetOrientation(Orientation orientation);
  tp::engine::Routine RotateToLandscape();
  tp::engine::Routine RotateToPortrait();

  [[nodiscard]] tp::engine::Services& services() const { return services_; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  struct DialogEntry {
    tp::engine::Ref<tp::engine::GameObject> dialog;
    Action backAction;
    bool closing = false;
  };
  [[nodiscard]] tp::engine::AudioPlayer* player(const std::string& clipName) const;
  tp::engine::Routine closeAnimation(tp::engine::Ref<tp::engine::GameObject> dialog);
  tp::engine::Routine destroyAfter(tp::engine::Ref<tp::engine::GameObject> object, double seconds);
  DialogEntry* entryOf(const tp::engine::GameObject& dialog);

  tp::engine::Services& services_;
  std::vector<std::unique_ptr<tp::engine::AudioPlayer>> sourceList;
  std::vector<DialogEntry> dialogList;
  std::vector<tp::engine::Ref<LoadingController>> loadingList;
  tp::engine::Ref<tp::engine::GameObject> videoPlayerObj;
};

}  // namespace Velmora
