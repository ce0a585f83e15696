#pragma once

#include "engine/services/AudioService.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tp::engine {

// Audio through SDL2_mixer: each player has a mixer channel of its own, and a clip's sound
// comes from the clip source as a WAV file in memory (decoded once per clip).
//
// Implements:
// - [x] play from the start (restarts), stop, loop, volume 0..1, is playing
// - [x] a clip the source does not know stays silent (and says so in the log once)
// - [ ] streaming long music from disk (our clips are short and made in memory)
// Thread safety: main thread only.
class SdlAudio final : public AudioService {
 public:
  // The clip's WAV bytes, or an empty vector for a clip it does not have.
  using ClipSource = std::function<std::vector<std::uint8_t>(std::string_view clipName)>;

  // Opens the audio device; throws std::runtime_error when there is none (callers fall back to
  // silent audio).
  explicit SdlAudio(ClipSource source);
  SdlAudio(const SdlAudio&) = delete;  // owns the device
  SdlAudio& operator=(const SdlAudio&) = delete;
  ~SdlAudio() override;

  [[nodiscard]] std::unique_ptr<AudioPlayer> createPlayer(std::string clipName) override;

  // For the players: the decoded clip (null when silent) and a free channel.
  struct Chunk;
  [[nodiscard]] Chunk* chunk(const std::string& clipName);
  [[nodiscard]] int takeChannel();
  void giveBackChannel(int channel);

 private:
  ClipSource source_;
  std::map<std::string, std::unique_ptr<Chunk>> chunks_;
  std::vector<int> freeChannels_;
  int channelCount_ = 0;
};

}  // namespace tp::engine
