#pragma once

#include "engine/services/AudioService.hpp"
#include "engine/services/TimeSource.hpp"

#include <map>
#include <string>
#include <vector>

namespace tp::engine {

// Silent audio that records every play and stop, in order, for tests. A clip lasts its
// scripted length (1 second unless set) on the injected time source.
// Thread safety: main thread only.
class HeadlessAudio final : public AudioService {
 public:
  // One play or stop call as it happened.
  struct Event {
    enum class Kind { Play, Stop };
    std::string clip;
    Kind kind = Kind::Play;
    bool loop = false;
    float volume = 1.0f;
    double at = 0;  // time source reading
  };

  explicit HeadlessAudio(TimeSource now) : now_(std::move(now)) {}

  [[nodiscard]] std::unique_ptr<AudioPlayer> createPlayer(std::string clipName) override;

  void setClipLength(const std::string& clipName, double seconds) { lengths_[clipName] = seconds; }
  [[nodiscard]] double clipLength(const std::string& clipName) const;

  [[nodiscard]] const std::vector<Event>& events() const { return events_; }
  // Names of the clips played, in order (stops left out).
  [[nodiscard]] std::vector<std::string> playedClips() const;
  void clearEvents() { events_.clear(); }

  // For the players: record a call, read the time.
  void record(Event event) { events_.push_back(std::move(event)); }
  [[nodiscard]] double now() const { return now_(); }

 private:
  TimeSource now_;
  std::map<std::string, double> lengths_;
  std::vector<Event> events_;
};

}  // namespace tp::engine
