/*
 * Measures how the client performs while it runs and writes the figures out once, on destruction.
 * The main loop marks the start of a frame through a frame hook and reports its end after drawing;
 * the end call records the two start-up times, files the frame's duration if cards are being
 * dealt, and takes a memory snapshot for each newly finished deal. Durations go into a histogram
 * from which the destructor reads percentiles.
 */
#include "apps/client/FrameReport.hpp"

#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "engine/scene/World.hpp"
#include "rummy/hand/MultiplayeScenetable.hpp"
#include "rummy/seats/MultiplayerScenePlayer.hpp"
#include "rummy/table/RoomManager.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Velmora::apps {
namespace {

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The screen name is tested first, so the object lookup runs only on the main screen. An existing
// home panel is not enough: it must be active together with its parents.
bool lobbyShown(tp::engine::World& world) {
  if (world.screens().activeScreen() != "MainScene") return false;
  const tp::engine::GameObject* home = world.find("Canvas/Panels/Home");
  return home != nullptr && home->activeInHierarchy();
}

// A deal on the table being dealt out: the local hand holds its cards but is not shown yet.
bool dealing(const tp::engine::World& world) {
  // Outside a table some link of this chain is missing, and each null passes down to a false
  // result.
  const tp::engine::GameObject* holder = world.find("RoomManager");
  const auto* room = holder != nullptr ? holder->getComponent<Rummy::RoomManager>() : nullptr;
  const Rummy::MultiplayeScenetable* table = room != nullptr ? room->table.get() : nullptr;
  const Rummy::MultiplayerScenePlayer* me = table != nullptr ? table->localSeat() : nullptr;
  // A full hand is 13 cards; with fewer, the frame is not counted as dealing.
  return me != nullptr && me->hand.playerCards.size() == 13 && table->LocalPlayerCards &&
         !table->LocalPlayerCards->activeInHierarchy();
}

}  // namespace

FrameReport::FrameReport(std::string path, Clock::time_point programStart, std::function<int()> dealsPlayed,
                         Caches caches)
    : path_(std::move(path)),
      programStart_(programStart),
      frameStart_(programStart),
      dealsPlayed_(std::move(dealsPlayed)),
      caches_(caches) {
  // Reserved up front so that recording up to 100 deals does not reallocate and disturb the heap
  // figures being measured.
  afterDeal_.reserve(kReservedDeals);
}

void FrameReport::FrameTimes::add(double ms) {
  // Truncation picks the bucket: 11.92 ms / 0.05 is 238.4, so bucket 238. Negative times count as
  // 0.
  const auto bucket = static_cast<std::size_t>(std::max(0.0, ms) / kBucketMs);
  // Index 2000 is the last, so a 250 ms frame, which would be bucket 5000, lands there.
  ++buckets_[std::min(bucket, buckets_.size() - 1)];
  ++count_;
  max_ = std::max(max_, ms);
}

double FrameReport::FrameTimes::percentile(double fraction) const {
  if (count_ == 0) return 0;
  // Nearest rank, counted from 1: for 412 frames the 0.99 fraction gives 407.88, rounded up to
  // 408. The lower limit of 1 matters for a fraction of 0, since rank 0 would match the first
  // bucket even when empty.
  const auto rank =
      std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count_))));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i + 1 < buckets_.size(); ++i) {
    seen += buckets_[i];
    // Reports the bucket's upper edge, 11.95 ms for bucket 238, but no more than the longest frame
    // seen.
    if (seen >= rank) return std::min(max_, static_cast<double>(i + 1) * kBucketMs);
  }
  return max_;  // in the last bucket: past the histogram's range
}

void FrameReport::frameEnded(tp::engine::World& world) {
  // Read before the lookups below, so their cost stays out of this frame's time.
  const Clock::time_point now = Clock::now();
  // A negative value means not recorded yet, so the time is set once; if it never is, the file
  // shows -1.
  if (firstFrameMs_ < 0) firstFrameMs_ = std::chrono::duration<double, std::milli>(now - programStart_).count();
  if (firstLobbyFrameMs_ < 0 && lobbyShown(world))
    firstLobbyFrameMs_ = std::chrono::duration<double, std::milli>(now - programStart_).count();
  if (dealing(world)) dealFrames_.add(std::chrono::duration<double, std::milli>(now - frameStart_).count());
  // Catches up until there is one snapshot per finished deal; two deals ending between calls would
  // get two snapshots taken now.
  while (static_cast<int>(afterDeal_.size()) < dealsPlayed_()) {
    const tp::engine::RoutineScheduler& routines = world.loop().routines();
    // The values fill DealEnd by position, so their order must match its fields; swapping two of
    // the same type would still compile.
    afterDeal_.push_back({residentMegabytes(), heapInUseMegabytes(), world.objectCount(), routines.liveCount(),
                          routines.timerCount(),
                          caches_.renderer != nullptr ? megabytes(caches_.renderer->spriteCacheBytes()) : 0.0,
                          caches_.fonts != nullptr ? megabytes(caches_.fonts->cachedBytes()) : 0.0});
  }
}

// In the client's run this object is declared after the world and so destroyed before it, which
// means the exit figure still includes the world's memory.
FrameReport::~FrameReport() {
  std::ofstream out(path_, std::ios::trunc);
  out << "first_frame_ms " << firstFrameMs_ << "\n";
  out << "first_lobby_frame_ms " << firstLobbyFrameMs_ << "\n";
  out << "deal_frames " << dealFrames_.count() << "\n";
  out << "deal_frame_ms_p50 " << dealFrames_.percentile(0.50) << "\n";
  out << "deal_frame_ms_p99 " << dealFrames_.percentile(0.99) << "\n";
  out << "deal_frame_ms_max " << dealFrames_.max() << "\n";
  for (std::size_t i = 0; i < afterDeal_.size(); ++i) {
    const DealEnd& end = afterDeal_[i];
    out << "rss_mb_after_deal " << (i + 1) << " " << end.rssMb << "\n";
    out << "heap_mb_after_deal " << (i + 1) << " " << end.heapMb << "\n";
    out << "objects_after_deal " << (i + 1) << " " << end.objects << "\n";
    out << "routines_after_deal " << (i + 1) << " " << end.routines << "\n";
    out << "timers_after_deal " << (i + 1) << " " << end.timers << "\n";
    out << "sprite_cache_mb_after_deal " << (i + 1) << " " << end.spriteCacheMb << "\n";
    out << "text_cache_mb_after_deal " << (i + 1) << " " << end.textCacheMb << "\n";
  }
  out << "rss_mb_at_exit " << residentMegabytes() << "\n";
  // A failed open leaves the stream failed through all the writes above, so this one test reports
  // it.
  if (!out) spdlog::error("frame report: cannot write {}", path_);
}

double FrameReport::residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The text after the label is a number in kB; stod skips the leading blanks and stops at the
    // unit, so 98304 kB becomes 96.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return -1;
}

double FrameReport::heapInUseMegabytes() {
#if defined(__GLIBC__)
  const struct mallinfo2 heap = mallinfo2();
  // Large blocks that malloc maps separately are counted in hblkhd and not in uordblks, hence the
  // sum.
  return megabytes(heap.uordblks + heap.hblkhd);
#else
  return -1;
#endif
}

}  // namespace Velmora::apps
