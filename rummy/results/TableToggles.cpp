/*
 * Flips the sound and vibration settings held by LocalPlayer, then rewrites both texts from the
 * stored values, so a label shows what was stored.
 */
#include "rummy/results/TableToggles.hpp"

#include "app/SoundsManager.hpp"
#include "session/LocalPlayer.hpp"

namespace Velmora::Rummy {

void TableToggles::OnSoundClick() {
  if (sounds) sounds->PlayButtonSound();
  LocalPlayer::setIsSoundEnabled(!LocalPlayer::isSoundEnabled());
  refreshTexts();
}

void TableToggles::OnVibrateClick() {
  if (sounds) sounds->PlayButtonSound();
  LocalPlayer::setIsVibrateEnabled(!LocalPlayer::isVibrateEnabled());
  refreshTexts();
}

void TableToggles::refreshTexts() {
  // Each text is tested separately, so one may be unset.
  if (SoundButtontext) SoundButtontext->text = LocalPlayer::isSoundEnabled() ? "Sound ON" : "Sound OFF";
  if (VibrateButtontext) VibrateButtontext->text = LocalPlayer::isVibrateEnabled() ? "Vibrate ON" : "Vibrate OFF";
}

}  // namespace Velmora::Rummy
