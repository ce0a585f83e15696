/*
 * Runs the table's slide-in menu and its settings switches. A switch click flips the stored
 * setting in `LocalPlayer`, then `UpdateSettings` redraws the three toggles from those stored
 * values, so the pictures hold no state of their own. The remaining buttons pass on to callbacks,
 * and an unset callback is skipped.
 */
#include "rummy/results/MenuManager.hpp"

#include "app/SoundsManager.hpp"
#include "session/LocalPlayer.hpp"

namespace Velmora::Rummy {

void MenuManager::Start() { ResetObj(); }

void MenuManager::buttonSound() {
  if (sounds) sounds->PlayButtonSound();
}

void MenuManager::ShowMenu() {
  buttonSound();
  StartCoroutine(menuBox.slideIn([this] {
    if (hideBtn) hideBtn->setActive(true);
  }));
}

void MenuManager::HideMenu() {
  buttonSound();
  slideOut();
}

void MenuManager::slideOut() {
  StartCoroutine(menuBox.slideOut([this] {
    if (hideBtn) hideBtn->setActive(false);
  }));
}

void MenuManager::ResetObj() {
  slideOut();
  UpdateSettings();
}

// Also runs from `ResetObj`, so `onSettingsChanged` fires at start-up as well as after a click. A
// handler that called back into this method would recurse without end.
void MenuManager::UpdateSettings() {
  const auto picture = [this](const tp::engine::Ref<tp::engine::Image>& toggle, bool on) {
    if (toggle) toggle->sprite = on ? onToggle : offToggle;
  };
  picture(musicToggle, LocalPlayer::isMusicEnabled());
  picture(soundToggle, LocalPlayer::isSoundEnabled());
  picture(VibrationToggle, LocalPlayer::isVibrateEnabled());
  if (onSettingsChanged) onSettingsChanged();
}

void MenuManager::OnClickMusicToggle() {
  buttonSound();
  LocalPlayer::setIsMusicEnabled(!LocalPlayer::isMusicEnabled());
  if (sounds) {
    // The setting must be flipped before this restart, because the play call goes by the new
    // value.
    sounds->StopBgMusic();
    sounds->PlayBgMusic();  // plays only while music is on
  }
  UpdateSettings();
}

void MenuManager::OnClickSoundToggle() {
  buttonSound();
  LocalPlayer::setIsSoundEnabled(!LocalPlayer::isSoundEnabled());
  UpdateSettings();
}

void MenuManager::OnClickVibrateToggle() {
  buttonSound();
  LocalPlayer::setIsVibrateEnabled(!LocalPlayer::isVibrateEnabled());
  UpdateSettings();
}

void MenuManager::OnClickScoreboard() {
  if (scoreboard) scoreboard();
  slideOut();
}

void MenuManager::OnClickAddCash() {
  buttonSound();
  if (addCash) addCash();
}

void MenuManager::OnClickExit() {
  buttonSound();
  if (leaveTable) leaveTable();
}

}  // namespace Velmora::Rummy
