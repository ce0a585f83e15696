/*
 * Simulates playback without sound. Players keep their own settings and report each play and stop
 * to the shared HeadlessAudio, which logs them with the injected time. Whether a clip is still
 * playing is worked out from that time when asked; nothing runs in the background.
 */
#include "engine/services/headless/HeadlessAudio.hpp"

#include <algorithm>

namespace tp::engine {
namespace {

class HeadlessAudioPlayer final : public AudioPlayer {
 public:
  HeadlessAudioPlayer(HeadlessAudio& audio, std::string clipName) : audio_(audio), clip_(std::move(clipName)) {}

  const std::string& clipName() const override { return clip_; }
  void play() override {
    playing_ = true;
    startedAt_ = audio_.now();
    audio_.record({clip_, HeadlessAudio::Event::Kind::Play, loop_, volume_, startedAt_});
  }
  void stop() override {
    playing_ = false;
    audio_.record({clip_, HeadlessAudio::Event::Kind::Stop, loop_, volume_, audio_.now()});
  }
  void setLoop(bool loop) override { loop_ = loop; }
  bool loop() const override { return loop_; }
  void setVolume(float volume) override { volume_ = std::clamp(volume, 0.0f, 1.0f); }
  float volume() const override { return volume_; }
  bool isPlaying() const override {
    // With the default length of 1 second, a clip started at 5.0 is playing at 5.9 and no longer
    // at 6.0. While loop is on, the elapsed time does not count.
    return playing_ && (loop_ || audio_.now() - startedAt_ < audio_.clipLength(clip_));
  }

 private:
  HeadlessAudio& audio_;
  std::string clip_;
  bool playing_ = false;
  bool loop_ = false;
  float volume_ = 1.0f;
  double startedAt_ = 0;
};

}  // namespace

std::unique_ptr<AudioPlayer> HeadlessAudio::createPlayer(std::string clipName) {
  return std::make_unique<HeadlessAudioPlayer>(*this, std::move(clipName));
}

double HeadlessAudio::clipLength(const std::string& clipName) const {
  auto it = lengths_.find(clipName);
  return it == lengths_.end() ? 1.0 : it->second;
}

void HeadlessAudio::record(Event event) {
  // Counted apart from the window, so totals outlive dropped events: with room for 2, three plays
  // leave 2 events, 1 forgotten and a count of 3.
  if (event.kind == Event::Kind::Play) ++playCounts_[event.clip];
  if (events_.size() == keptEvents_) {
    events_.pop_front();
    ++forgotten_;
  }
  events_.push_back(std::move(event));
}

// Scripted clip lengths stay as they were set.
void HeadlessAudio::clearEvents() {
  events_.clear();
  playCounts_.clear();
  forgotten_ = 0;
}

std::size_t HeadlessAudio::playCount(const std::string& clipName) const {
  auto it = playCounts_.find(clipName);
  return it == playCounts_.end() ? 0 : it->second;
}

std::vector<std::string> HeadlessAudio::playedClips() const {
  std::vector<std::string> names;
  for (const auto& event : events_) {
    if (event.kind == Event::Kind::Play) names.push_back(event.clip);
  }
  return names;
}

}  // namespace tp::engine
