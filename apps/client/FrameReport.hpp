#pragma once
// The client's frame figures for the window bench (--frame-report FILE): from the program's
// start to its first frame and to the first frame of the lobby's home, the work time of every frame at a table while
// the deal is being dealt out (the hand not shown yet), and the resident memory after each
// deal. Written to the file when the object goes, one "name value" line per figure:
//   first_frame_ms 150.3
//   first_lobby_frame_ms 1187.2
//   deal_frames 412
//   deal_frame_ms_p50 4.1 / deal_frame_ms_p99 11.9 / deal_frame_ms_max 15.0
//   rss_mb_after_deal 1 96.3 ... (one line per deal)
// Thread safety: main thread only.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tp::engine {
class World;
}

namespace Velmora::apps {

class FrameReport {
 public:
  using Clock = std::chrono::steady_clock;

  // `dealsPlayed` reads how many deals have ended so far.
  FrameReport(std::string path, Clock::time_point programStart, std::function<int()> dealsPlayed);
  ~FrameReport();
  FrameReport(const FrameReport&) = delete;
  FrameReport& operator=(const FrameReport&) = delete;

  void frameStarted() { frameStart_ = Clock::now(); }
  // After the frame was drawn and shown: files its time under what the screen showed.
  void frameEnded(tp::engine::World& world);

  // Resident memory of this process in MiB (-1 where unknown).
  [[nodiscard]] static double residentMegabytes();

 private:
  std::string path_;
  Clock::time_point programStart_;
  Clock::time_point frameStart_;
  std::function<int()> dealsPlayed_;
  double firstFrameMs_ = -1;
  double firstLobbyFrameMs_ = -1;
  std::vector<double> dealFrameMs_;
  std::vector<double> rssAfterDeal_;
};

}  // namespace Velmora::apps
