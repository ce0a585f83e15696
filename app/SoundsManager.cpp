/*
 * Plays a table's clips through one audio player per clip name, made in Awake and looked up by
 * name on each call. The profile switches are read when a sound or vibration is started; changing
 * one does not by itself stop a clip that is already playing.
 */
#include "app/SoundsManager.hpp"

#include "session/LocalPlayer.hpp"
#include "app/Vibration.hpp"
#include "app/detail/ClipName.hpp"
#include "engine/services/AudioService.hpp"

namespace Velmora {

SoundsManager::SoundsManager(tp::engine::AudioService& audio, std::vector<std::string> clips)
    : audioClips(std::move(clips)), audio_(audio) {}

SoundsManager::~SoundsManager() = default;

void SoundsManager::Awake() {
  // sourceList must match audioClips index for index, because player() and EnableSounds use one
  // list's index in the other.
  sourceList.clear();
  for (const std::string& clip : audioClips) sourceList.push_back(audio_.createPlayer(clip));
}

tp::engine::AudioPlayer* SoundsManager::player(const std::string& clipName) const {
  const std::size_t index = detail::clipIndex(audioClips, clipName);
  // Before Awake the list is empty, so the result is null and callers do nothing.
  return index < sourceList.size() ? sourceList[index].get() : nullptr;
}

void SoundsManager::PlayClip(const std::string& clipName, bool isLoop) {
  if (audioClips.empty() || !LocalPlayer::isSoundEnabled()) return;
  if (auto* source = player(clipName)) {
    source->setLoop(isLoop);
    source->play();
  }
}

void SoundsManager::StopClip(const std::string& clipName) {
  if (auto* source = player(clipName)) source->stop();
}

void SoundsManager::PlayMusic(const std::string& clipName, float volume) {
  if (!LocalPlayer::isMusicEnabled()) return;
  if (auto* source = player(clipName)) {
    source->setLoop(true);
    source->setVolume(volume);
    source->play();
  }
}

bool SoundsManager::isPlaying(const std::string& clipName) const {
  const auto* source = player(clipName);
  return source != nullptr && source->isPlaying();
}

void SoundsManager::Vibrate(int milliseconds) {
  if (LocalPlayer::isVibrateEnabled()) Vibration::Vibrate(milliseconds);
}

void SoundsManager::EnableSounds() {
  for (std::size_t i = 0; i < sourceList.size(); ++i) {
    // Sets fixed levels instead of the earlier ones, so a different volume given to PlayMusic is
    // not restored.
    sourceList[i]->setVolume(detail::sameClipName(audioClips[i], "bg") ? bgVolume : 1.0f);
  }
}

void SoundsManager::DisableSounds() {
  // Only the volume changes; the players are not stopped, so a loop can be heard again after
  // EnableSounds.
  for (const auto& source : sourceList) source->setVolume(0.0f);
}

void SoundsManager::PlayClockSound() {
  if (!isPlaying("clock")) PlayClip("clock", true);
}

}  // namespace Velmora
