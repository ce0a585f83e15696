#pragma once

#include "engine/core/Routine.hpp"
#include "engine/core/RoutineHandle.hpp"

#include <cstdint>
#include <vector>

namespace tp::engine {

class RoutineOwner;
struct WhileWait;

// Runs routines: holds every started coroutine frame in a slot table and resumes each from the
// queue it waits in (next frame, end of frame, game-time and real-time timer heaps, conditions).
// A timer wait costs nothing per frame until due. The frame loop drives it; users start and stop
// routines through RoutineOwner.
// Thread safety: main thread only.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  // Takes the routine, runs it to its first wait and returns its handle (empty if it
  // already finished). `owner` may be null for a routine nobody stops but itself.
  RoutineHandle start(Routine routine, RoutineOwner* owner);
  // Ends a routine. A routine stopped while it runs ends at its next wait.
  void stop(RoutineHandle handle);
  [[nodiscard]] bool isRunning(RoutineHandle handle) const;
  [[nodiscard]] std::size_t liveCount() const { return live_; }
  // Routines parked on the game-time and real-time timers (stopped ones may linger until due).
  [[nodiscard]] std::size_t timerCount() const { return gameTimers_.size() + realTimers_.size(); }

  // Called by the frame loop: the frame's times, then the two resume passes.
  void beginFrame(double gameTime, double realTime);
  void runFrame();
  void runEndOfFrame();

 private:
  friend struct NextFrameWait;
  friend struct EndOfFrameWait;
  friend struct GameSecondsWait;
  friend struct RealSecondsWait;
  friend struct WhileWait;
  friend struct RoutineWait;
  friend struct ChildRoutineWait;
  friend class RoutineOwner;

  struct Slot {
    Routine::Handle frame;
    RoutineOwner* owner = nullptr;
    std::uint32_t generation = 0;
    std::uint32_t ownerPosition = 0;
    bool running = false;
    bool stopRequested = false;
    std::vector<RoutineHandle> waiters;  // routines awaiting this one
    RoutineHandle child;                 // the nested routine this one awaits, stopped with it
  };
  struct Timer {
    double due;
    std::uint64_t sequence;
    RoutineHandle routine;
  };
  struct Poll {
    RoutineHandle routine;
    WhileWait* wait;
    std::uint64_t sequence;
  };

  [[nodiscard]] Slot* slotOf(RoutineHandle handle);
  void resume(RoutineHandle handle);
  void finish(std::uint32_t index, bool stopped);
  void pushTimer(std::vector<Timer>& heap, double due, RoutineHandle routine);
  void fireTimers(std::vector<Timer>& heap, double now, std::uint64_t sequenceLimit);
  void detachOwner(RoutineOwner& owner);

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<RoutineHandle> nextFrame_;
  std::vector<RoutineHandle> nextFrameRunning_;
  std::vector<RoutineHandle> endOfFrame_;
  std::vector<RoutineHandle> endOfFrameRunning_;
  std::vector<Poll> polls_;
  std::vector<Timer> gameTimers_;
  std::vector<Timer> realTimers_;
  std::uint64_t nextSequence_ = 0;
  std::uint64_t frameSequence_ = 0;  // waits registered from here on are not due this frame
  std::size_t live_ = 0;
  double gameNow_ = 0.0;
  double realNow_ = 0.0;
};

}  // namespace tp::engine
