#pragma once
// The client's frame figures for the window bench (--frame-report FILE): from the program's
// start to its first frame and to the first frame of the lobby's home, the work time of every frame at a table while
// the deal is being dealt out (the hand not shown yet), and the resident memory after each
// deal with what holds it (the heap in use, the objects of the tree, live routines and timer
// waits), so that growth over a long session shows and can be told apart from the allocator
// keeping freed pages. Written to the file when the object goes, one "name value" line per figure:
//   first_frame_ms 150.3
//   first_lobby_frame_ms 1187.2
//   deal_frames 412
//   deal_frame_ms_p50 4.1 / deal_frame_ms_p99 11.9 / deal_frame_ms_max 15.0 (percentiles to
//   0.05 ms, the maximum exact)
//   rss_mb_after_deal 1 96.3 ... (one line per deal, as the four below)
//   heap_mb_after_deal 1 41.0 (bytes handed out by malloc; -1 where the C library cannot tell)
//   objects_after_deal 1 2304 (objects in the tree)
//   routines_after_deal 1 57 (live routines) / timers_after_deal 1 12 (timer waits queued)
//   sprite_cache_mb_after_deal 1 9.5 / text_cache_mb_after_deal 1 2.1 (the window's bounded
//   picture caches; 0 without a window)
// The figures take a fixed amount of memory (frame times go into a histogram), so that a long
// run measures the client and not its own record.
// Thread safety: main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tp::engine {
class FontLibrary;
class SoftwareRenderer;
class World;
}  // namespace tp::engine

namespace Velmora::apps {

class FrameReport {
 public:
  using Clock = std::chrono::steady_clock;

  // The window's picture caches, when there is a window.
  struct Caches {
    const tp::engine::SoftwareRenderer* renderer = nullptr;
    const tp::engine::FontLibrary* fonts = nullptr;
  };

  // `dealsPlayed` reads how many deals have ended so far.
  FrameReport(std::string path, Clock::time_point programStart, std::function<int()> dealsPlayed, Caches caches);
  ~FrameReport();
  FrameReport(const FrameReport&) = delete;
  FrameReport& operator=(const FrameReport&) = delete;

  void frameStarted() { frameStart_ = Clock::now(); }
  // After the frame was drawn and shown: files its time under what the screen showed.
  void frameEnded(tp::engine::World& world);

  // Resident memory of this process in MiB (-1 where unknown).
  [[nodiscard]] static double residentMegabytes();
  // Memory handed out by malloc and not yet freed, in MiB (-1 where unknown).
  [[nodiscard]] static double heapInUseMegabytes();

 private:
  std::string path_;
  Clock::time_point programStart_;
  Clock::time_point frameStart_;
  std::function<int()> dealsPlayed_;
  Caches caches_;
  double firstFrameMs_ = -1;
  double firstLobbyFrameMs_ = -1;
  // Frame work times in buckets of kBucketMs up to 100 ms; longer ones share the last bucket.
  class FrameTimes {
   public:
    void add(double ms);
    [[nodiscard]] double percentile(double fraction) const;
    [[nodiscard]] std::uint64_t count() const { return count_; }
    [[nodiscard]] double max() const { return max_; }

   private:
    static constexpr double kBucketMs = 0.05;
    std::array<std::uint32_t, 2001> buckets_{};
    std::uint64_t count_ = 0;
    double max_ = 0;
  };
  static constexpr std::size_t kReservedDeals = 100;  // as many as --autoplay-deals allows

  FrameTimes dealFrames_;
  struct DealEnd {
    double rssMb;
    double heapMb;
    std::size_t objects;
    std::size_t routines;
    std::size_t timers;
    double spriteCacheMb;
    double textCacheMb;
  };
  std::vector<DealEnd> afterDeal_;
};

}  // namespace Velmora::apps
