#pragma once

#include <functional>
#include <string>

namespace tp::engine {

// Plays a streamed video. Times are in seconds of the video; length() is 0 until the stream
// is prepared. At the end playback stops and the end handler runs.
// Thread safety: main thread only.
class VideoPlayer {
 public:
  virtual ~VideoPlayer() = default;
  // Starts preparing the stream; the position goes back to 0.
  virtual void setUrl(const std::string& url) = 0;
  [[nodiscard]] virtual const std::string& url() const = 0;
  [[nodiscard]] virtual bool isPrepared() const = 0;
  // Plays as soon as the stream is prepared.
  virtual void play() = 0;
  virtual void pause() = 0;
  [[nodiscard]] virtual bool isPlaying() const = 0;
  [[nodiscard]] virtual double time() const = 0;
  // Seeks; clamped to 0..length().
  virtual void setTime(double seconds) = 0;
  [[nodiscard]] virtual double length() const = 0;
  // Playback rate (1 = normal); negative rates count as 0.
  virtual void setPlaybackSpeed(double rate) = 0;
  [[nodiscard]] virtual double playbackSpeed() const = 0;
  virtual void setEndHandler(std::function<void()> handler) = 0;
};

}  // namespace tp::engine
