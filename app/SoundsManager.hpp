#pragma once

#include "engine/scene/Behaviour.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tp::engine {
class AudioPlayer;
class AudioService;
}  // namespace tp::engine

namespace Velmora {

// One open table's sound player: named clips (matched ignoring letter case, first match) and
// the background music, honouring the profile's sound, music and vibration switches; the
// whole table can be muted while another table is in front. Stopping always works.
// Thread safety: main thread only.
class SoundsManager final : public tp::engine::Behaviour {
 public:
  static constexpr float bgVolume = 0.25f;

  // `clips` are the table's clip names (its screen layout); players are made on waking.
  SoundsManager(tp::engine::AudioService& audio, std::vector<std::string> clips);
  ~SoundsManager() override;

  const std::vector<std::string> audioClips;

  void PlayClip(const std::string& clipName, bool isLoop);
  void StopClip(const std::string& clipName);
  void PlayMusic(const std::string& clipName, float volume);
  void StopMusic(const std::string& clipName) { StopClip(clipName); }
  [[nodiscard]] bool isPlaying(const std::string& clipName) const;
  void Vibrate(int milliseconds);
  void EnableSounds();
  void DisableSounds();

  void PlayButtonSound() { PlayClip("button", false); }
  void PlayDisableButtonSound() { PlayClip("disable_button", false); }
  void PlayPopupSound() { PlayClip("popup", false); }
  // Starts the ticking only when it is not already running.
  void PlayClockSound();
  void StopClockSound() { StopClip("clock"); }
  void PlayCardFlipSound() { PlayClip("card_flip", false); }
  void PlayCardSwooshSound() { PlayClip("card_swoosh", false); }
  void PlayWinSound() { PlayClip("win", false); }
  void PlayChipSound() { PlayClip("chip", false); }
  void PlayChipStackSound() { PlayClip("chip_stack", false); }
  void PlayAlertBell() { PlayClip("alert_bell", false); }
  void PlayGameWinSound() { PlayClip("game_win", false); }
  void PlayRouletteBallSound() { PlayClip("roulette_ball", true); }
  void StopRouletteBallSound() { StopClip("roulette_ball"); }
  void PlayDragonSound() { PlayClip("dragon", false); }
  void PlayTigerSound() { PlayClip("tiger", false); }
  void PlayDiceSound() { PlayClip("dice", false); }
  void PlayBgMusic() { PlayMusic("bg", bgVolume); }
  void StopBgMusic() { StopMusic("bg"); }

 protected:
  void Awake() override;

 private:
  [[nodiscard]] tp::engine::AudioPlayer* player(const std::string& clipName) const;

  tp::engine::AudioService& audio_;
  std::vector<std::unique_ptr<tp::engine::AudioPlayer>> sourceList;
};

}  // namespace Velmora
