/*
 * Plays named clips through SDL2_mixer. A player holds a name, its settings and a mixer channel;
 * on play it asks the shared SdlAudio for the clip, which is fetched from the source and decoded
 * on first use, then kept until shutdown. Players give their channel back to SdlAudio when
 * destroyed, so they have to be gone before it.
 */
#include "engine/services/desktop/SdlAudio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace tp::engine {

struct SdlAudio::Chunk {
  std::vector<std::uint8_t> wav;  // Mix_Chunk points into these bytes
  Mix_Chunk* mixed = nullptr;
  ~Chunk() {
    if (mixed != nullptr) Mix_FreeChunk(mixed);
  }
};

namespace {

class SdlAudioPlayer final : public AudioPlayer {
 public:
  SdlAudioPlayer(SdlAudio& audio, std::string clipName)
      : audio_(audio), clipName_(std::move(clipName)), channel_(audio.takeChannel()) {}
  // The channel is halted before it goes back, so its next owner does not inherit a running sound.
  ~SdlAudioPlayer() override {
    stop();
    audio_.giveBackChannel(channel_);
  }

  [[nodiscard]] const std::string& clipName() const override { return clipName_; }
  void play() override {
    SdlAudio::Chunk* chunk = audio_.chunk(clipName_);
    if (chunk == nullptr) return;
    // Scales 0..1 to the mixer's 0..128, so 0.5 becomes 64. Set again on each play, as a reused
    // channel may carry its previous owner's volume.
    Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME));
    Mix_PlayChannel(channel_, chunk->mixed, loop_ ? -1 : 0);
  }
  void stop() override { Mix_HaltChannel(channel_); }
  void setLoop(bool loop) override { loop_ = loop; }
  [[nodiscard]] bool loop() const override { return loop_; }
  void setVolume(float volume) override {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME));
  }
  [[nodiscard]] float volume() const override { return volume_; }
  [[nodiscard]] bool isPlaying() const override { return Mix_Playing(channel_) != 0; }

 private:
  SdlAudio& audio_;
  std::string clipName_;
  int channel_;
  bool loop_ = false;
  float volume_ = 1.0f;
};

}  // namespace

SdlAudio::SdlAudio(ClipSource source) : source_(std::move(source)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(std::string("no audio: ") + SDL_GetError());
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    // The error text is copied before the shutdown. The destructor does not run when a constructor
    // throws, so the subsystem is closed here.
    const std::string reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw std::runtime_error("no audio device: " + reason);
  }
}

SdlAudio::~SdlAudio() {
  // Order matters: the channels stop using the chunks, the chunks are freed while the mixer is
  // open, then the device closes.
  Mix_HaltChannel(-1);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<AudioPlayer> SdlAudio::createPlayer(std::string clipName) {
  return std::make_unique<SdlAudioPlayer>(*this, std::move(clipName));
}

SdlAudio::Chunk* SdlAudio::chunk(const std::string& clipName) {
  // A clip that failed keeps its slot with a null mixed, so the source is asked and the warning
  // logged once per name.
  auto& slot = chunks_[clipName];
  if (!slot) {
    slot = std::make_unique<Chunk>();
    slot->wav = source_(clipName);
    if (!slot->wav.empty()) {
      SDL_RWops* bytes = SDL_RWFromConstMem(slot->wav.data(), static_cast<int>(slot->wav.size()));
      slot->mixed = Mix_LoadWAV_RW(bytes, 1);
    }
    if (slot->mixed == nullptr) spdlog::warn("audio: no sound for clip '{}'", clipName);
  }
  return slot->mixed != nullptr ? slot.get() : nullptr;
}

int SdlAudio::takeChannel() {
  // Returned channels are reused first. Otherwise the mixer grows by one: from 2 channels to 3,
  // handing out index 2.
  if (freeChannels_.empty()) {
    channelCount_ = Mix_AllocateChannels(channelCount_ + 1);
    return channelCount_ - 1;
  }
  const int channel = freeChannels_.back();
  freeChannels_.pop_back();
  return channel;
}

void SdlAudio::giveBackChannel(int channel) { freeChannels_.push_back(channel); }

}  // namespace tp::engine
