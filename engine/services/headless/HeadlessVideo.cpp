/*
 * Simulates playback as plain arithmetic on a position in seconds. A player adds itself to the
 * owner's list on construction, leaves it on destruction, and reads its stream length from the
 * owner's script. Time enters through poll(), or straight through advance(), and is passed on to
 * the live players. Players hold a reference to the owner, which must outlive them.
 */
#include "engine/services/headless/HeadlessVideo.hpp"

#include <algorithm>

namespace tp::engine {

class HeadlessVideo::Player final : public VideoPlayer {
 public:
  explicit Player(HeadlessVideo& owner) : owner_(owner) { owner_.players_.push_back(this); }
  ~Player() override { std::erase(owner_.players_, static_cast<VideoPlayer*>(this)); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void setUrl(const std::string& url) override {
    url_ = url;
    time_ = 0;
  }
  const std::string& url() const override { return url_; }
  // Looked up on each call, so a player told to play before its length is scripted starts moving
  // once it is.
  bool isPrepared() const override { return owner_.streamLength(url_) != nullptr; }
  void play() override { wantsPlay_ = true; }
  void pause() override { wantsPlay_ = false; }
  bool isPlaying() const override { return wantsPlay_ && isPrepared(); }
  double time() const override { return time_; }
  void setTime(double seconds) override { time_ = std::clamp(seconds, 0.0, length()); }
  double length() const override {
    const double* length = owner_.streamLength(url_);
    return length ? *length : 0.0;
  }
  void setPlaybackSpeed(double rate) override { speed_ = std::max(rate, 0.0); }
  double playbackSpeed() const override { return speed_; }
  void setEndHandler(std::function<void()> handler) override { onEnd_ = std::move(handler); }

  void advance(double seconds) {
    if (!isPlaying()) return;
    // With length 10, position 9 and speed 2, one second gives 11: the position settles at 10 and
    // playing stops before the handler runs, so the handler may seek and play again.
    time_ += seconds * speed_;
    if (time_ < length()) return;
    time_ = length();
    wantsPlay_ = false;
    if (onEnd_) {
      const auto handler = onEnd_;  // the handler may destroy this player
      handler();
    }
  }

 private:
  HeadlessVideo& owner_;
  std::string url_;
  bool wantsPlay_ = false;
  double time_ = 0;
  double speed_ = 1.0;
  std::function<void()> onEnd_;
};

HeadlessVideo::HeadlessVideo(TimeSource now) : now_(std::move(now)), lastPoll_(now_()) {}

std::unique_ptr<VideoPlayer> HeadlessVideo::createPlayer() { return std::make_unique<Player>(*this); }

const double* HeadlessVideo::streamLength(const std::string& url) const {
  auto it = lengths_.find(url);
  return it == lengths_.end() ? nullptr : &it->second;
}

void HeadlessVideo::poll() {
  const double now = now_();
  const double passed = now - lastPoll_;
  // Stored before advancing, so an end handler that polls again does not count the same time
  // twice.
  lastPoll_ = now;
  if (passed > 0) advance(passed);
}

void HeadlessVideo::advance(double seconds) {
  // A copy: an end handler may destroy players.
  const auto live = players_;
  for (VideoPlayer* player : live) {
    if (std::find(players_.begin(), players_.end(), player) != players_.end()) {
      static_cast<Player*>(player)->advance(seconds);
    }
  }
}

}  // namespace tp::engine
