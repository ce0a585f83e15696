#pragma once

#include "engine/services/AudioService.hpp"
#include "engine/services/TimeSource.hpp"

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tp::engine {

// Silent audio that records its plays and stops, in order, for tests: the newest calls (a
// bounded window, so a client that runs for days keeps no growing record) and a count of
// every play per clip. A clip lasts its scripted length (1 second unless set) on the injected
// time source.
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

  static constexpr std::size_t kDefaultKeptEvents = 1024;

  explicit HeadlessAudio(TimeSource now, std::size_t keptEvents = kDefaultKeptEvents)
      : now_(std::move(now)), keptEvents_(keptEvents > 0 ? keptEvents : 1) {}

  [[nodiscard]] std::unique_ptr<AudioPlayer> createPlayer(std::string clipName) override;

  void setClipLength(const std::string& clipName, double seconds) { lengths_[clipName] = seconds; }
  [[nodiscard]] double clipLength(const std::string& clipName) const;

  // The newest calls, oldest first (at most the kept number; older ones are forgotten).
  [[nodiscard]] const std::deque<Event>& events() const { return events_; }
  // Names of the clips played among those calls, in order (stops left out).
  [[nodiscard]] std::vector<std::string> playedClips() const;
  // Every play of the clip since the start or the last clearEvents, forgotten ones included.
  [[nodiscard]] std::size_t playCount(const std::string& clipName) const;
  [[nodiscard]] std::size_t forgottenEvents() const { return forgotten_; }
  void clearEvents();

  // For the players: record a call, read the time.
  void record(Event event);
  [[nodiscard]] double now() const { return now_(); }

 private:
  TimeSource now_;
  std::size_t keptEvents_;
  std::map<std::string, double> lengths_;
  std::deque<Event> events_;
  std::map<std::string, std::size_t> playCounts_;  // one entry per clip name the game has
  std::size_t forgotten_ = 0;
};

}  // namespace tp::engine
