#pragma once

#include "engine/services/TimeSource.hpp"
#include "engine/services/VideoService.hpp"

#include <map>
#include <string>
#include <vector>

namespace tp::engine {

// Video without pictures. A test scripts how long each address's stream is; an address with
// no script never gets prepared (a stream that does not load). poll() advances every playing
// player by the time passed on the time source since the last poll, times its rate.
// Thread safety: main thread only.
class HeadlessVideo final : public VideoService {
 public:
  explicit HeadlessVideo(TimeSource now);

  [[nodiscard]] std::unique_ptr<VideoPlayer> createPlayer() override;
  void poll() override;

  void setStreamLength(const std::string& url, double seconds) { lengths_[url] = seconds; }
  // Length of a scripted stream; nothing for an address without a script.
  [[nodiscard]] const double* streamLength(const std::string& url) const;
  // Moves every live player on by `seconds` of real time.
  void advance(double seconds);
  // Players not yet destroyed, oldest first.
  [[nodiscard]] const std::vector<VideoPlayer*>& players() const { return players_; }

  class Player;

 private:
  friend class Player;
  TimeSource now_;
  double lastPoll_;
  std::map<std::string, double> lengths_;
  std::vector<VideoPlayer*> players_;
};

}  // namespace tp::engine
