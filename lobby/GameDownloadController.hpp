#pragma once

#include "lobby/LobbyPanel.hpp"

#include "api/records/GetGameDetails.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace tp::engine {
class GameObject;
}

namespace Velmora {

// The overlay between a game tile and its room list: names the game, shows its icon and,
// while the game's content is being fetched, a progress bar with "Downloading (N%)". It hands
// over to the room list as soon as BundleLoader reports the content ready (in this system at
// once, the next frame). Closing it during the hand-over stops it: the room list does not open.
// Thread safety: main thread only.
class GameDownloadController final : public LobbyPanel {
 public:
  static constexpr const char* kNoBundleMessage = "Something went wrong.\nPlease try again later.";

  tp::engine::Ref<tp::engine::GameObject> DownloadBox;
  tp::engine::Ref<tp::engine::Image> GameIcon;
  tp::engine::Ref<tp::engine::Image> ProgressBar;
  tp::engine::Ref<tp::engine::Text> GameName;
  tp::engine::Ref<tp::engine::Text> ProgressText;

  // Builds the overlay under `parent` (hidden).
  static GameDownloadController& Build(tp::engine::GameObject& parent);

  void SetData(const APIClasses::GetGameDetails_Game& game);
  void CloseDownloadBox();
  void SetProgress();

 protected:
  void OnHidden() override;

 private:
  tp::engine::Routine _SetData(APIClasses::GetGameDetails_Game game);
  tp::engine::Routine _LoadBundle(std::string bundleId, std::string bundleUrl, APIClasses::GetGameDetails_Game game);

  tp::engine::RoutineHandle loading_;
};

// Makes a game's content ready and reports it through LocalVariable::isGameDownloaded and
// gameLoadPercent. The table's content is part of this program, so nothing is fetched: the
// content is ready at once and no download is ever needed. The one loader of the lobby
// (`instance()`), on the lobby's canvas.
// Thread safety: main thread only.
class BundleLoader final : public tp::engine::Behaviour {
 public:
  [[nodiscard]] static BundleLoader* instance();
  ~BundleLoader() override;

  tp::engine::Routine GetAssetBundle(std::string gameHiddenName, std::string bundleId, std::string url);
  [[nodiscard]] bool isDownloadNeeded(const std::string& GameID, const std::string& url) const;

 protected:
  void Awake() override;
};

}  // namespace Velmora
