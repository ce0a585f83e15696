#pragma once
// The table's slide-in menu: the music, sound and vibration switches, the scoreboard, adding
// cash (the table's deposit box) and leaving.
// Thread safety: main thread only.

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Image.hpp"
#include "rummy/results/detail/PanelSlide.hpp"

#include <functional>
#include <string>

namespace Velmora {
class SoundsManager;
}

namespace Velmora::Rummy {

class MenuManager final : public tp::engine::Behaviour {
 public:
  PanelSlide menuBox;
  tp::engine::Ref<tp::engine::GameObject> hideBtn;  // the closing area shown while the menu is in
  tp::engine::Ref<tp::engine::Image> musicToggle;
  tp::engine::Ref<tp::engine::Image> soundToggle;
  tp::engine::Ref<tp::engine::Image> VibrationToggle;
  std::string offToggle = "button_red";
  std::string onToggle = "button_green";
  tp::engine::Ref<SoundsManager> sounds;
  std::function<void()> scoreboard;         // the table view's scoreboard
  std::function<void()> addCash;            // shows the table's deposit box
  std::function<void()> leaveTable;         // the leave confirmation
  std::function<void()> onSettingsChanged;  // a switch was flipped: the table's own switches follow

  [[nodiscard]] bool isActive() const { return menuBox.isShown(); }
  void ShowMenu();
  void HideMenu();
  void ResetObj();
  void UpdateSettings();
  void OnClickMusicToggle();
  void OnClickSoundToggle();
  void OnClickVibrateToggle();
  void OnClickScoreboard();
  void OnClickAddCash();
  void OnClickExit();

 protected:
  void Start() override;

 private:
  void buttonSound();
  void slideOut();
};

}  // namespace Velmora::Rummy
