#pragma once

#include <string>

namespace tp::engine {

// A player for one named clip. play() starts the clip from the beginning (restarting it if it
// is playing); a clip that does not loop stops by itself at its end.
// Thread safety: main thread only.
class AudioPlayer {
 public:
  virtual ~AudioPlayer() = default;
  [[nodiscard]] virtual const std::string& clipName() const = 0;
  virtual void play() = 0;
  virtual void stop() = 0;
  virtual void setLoop(bool loop) = 0;
  [[nodiscard]] virtual bool loop() const = 0;
  // 0..1; values outside are clamped.
  virtual void setVolume(float volume) = 0;
  [[nodiscard]] virtual float volume() const = 0;
  [[nodiscard]] virtual bool isPlaying() const = 0;
};

}  // namespace tp::engine
