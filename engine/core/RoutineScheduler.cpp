/*
 * Runs coroutines in reusable slots and resumes them when what they wait for is due. Awaiting a
 * wait object files the routine's handle in a queue, timer heap, poll list or another routine's
 * waiter list; beginFrame, runFrame and runEndOfFrame later take handles out and pass them to
 * resume. Handles carry the slot's generation, so entries left behind by an ended routine match
 * nothing and are skipped. beginFrame must come before runFrame in each frame, since it sets the
 * times and the sequence mark that hold back waits begun in this frame.
 */
#include "engine/core/RoutineScheduler.hpp"

#include "engine/core/RoutineOwner.hpp"
#include "engine/core/Waits.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

namespace tp::engine {
namespace {

// Floating sums of frame deltas may land a hair short of a due time.
constexpr double kTimeEpsilon = 1e-9;

// Reversed order, because the standard heap functions keep the largest element in front: the
// earliest due time comes out first, and equal times leave in the order they were pushed.
bool later(const auto& a, const auto& b) { return a.due > b.due || (a.due == b.due && a.sequence > b.sequence); }

double nonNegative(double seconds) { return seconds > 0.0 ? seconds : 0.0; }

}  // namespace

// Once this returns, the coroutine goes to its final suspend point, so resume sees it as done and
// its waiters go on as after a normal end.
void Routine::promise_type::unhandled_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    spdlog::error("A routine ended with an exception: {}", error.what());
  } catch (...) {
    spdlog::error("A routine ended with an unknown exception");
  }
}

// Owners are unlinked before any frame is destroyed, so an owner destroyed along with a frame's
// locals finds its list empty and does not call detachOwner.
RoutineScheduler::~RoutineScheduler() {
  for (auto& slot : slots_) {
    if (!slot.frame) continue;
    if (slot.owner != nullptr) slot.owner->routines_.clear();
    slot.owner = nullptr;
  }
  for (auto& slot : slots_) {
    if (slot.frame) std::exchange(slot.frame, {}).destroy();
  }
}

RoutineHandle RoutineScheduler::start(Routine routine, RoutineOwner* owner) {
  const Routine::Handle frame = routine.release();
  if (!frame) return {};
  std::uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.frame = frame;
  slot.owner = owner;
  slot.running = false;
  slot.stopRequested = false;
  slot.waiters.clear();
  slot.child = {};
  const RoutineHandle handle{index, slot.generation};
  frame.promise().scheduler = this;
  frame.promise().self = handle;
  if (owner != nullptr) {
    slot.ownerPosition = static_cast<std::uint32_t>(owner->routines_.size());
    owner->routines_.push_back(index);
  }
  ++live_;
  resume(handle);
  return isRunning(handle) ? handle : RoutineHandle{};
}

// A routine that is executing cannot have its frame destroyed under it; it is only marked, and
// resume ends it at its next suspension.
void RoutineScheduler::stop(RoutineHandle handle) {
  Slot* slot = slotOf(handle);
  if (slot == nullptr) return;
  if (slot->running) {
    slot->stopRequested = true;
    return;
  }
  finish(handle.index, true);
}

bool RoutineScheduler::isRunning(RoutineHandle handle) const {
  return handle.index < slots_.size() && slots_[handle.index].generation == handle.generation &&
         slots_[handle.index].frame && !slots_[handle.index].stopRequested;
}

RoutineScheduler::Slot* RoutineScheduler::slotOf(RoutineHandle handle) {
  if (handle.index >= slots_.size()) return nullptr;
  Slot& slot = slots_[handle.index];
  if (slot.generation != handle.generation || !slot.frame) return nullptr;
  return &slot;
}

void RoutineScheduler::resume(RoutineHandle handle) {
  Slot* slot = slotOf(handle);
  if (slot == nullptr || slot->running) return;
  slot->running = true;
  const Routine::Handle frame = slot->frame;
  frame.resume();
  // The slot table may have grown while the routine ran.
  Slot& after = slots_[handle.index];
  after.running = false;
  if (frame.done()) {
    finish(handle.index, false);
  } else if (after.stopRequested) {
    finish(handle.index, true);
  }
}

// Empties and frees the slot before any destructor or waiter runs, because those may start
// routines that reuse it or grow the table; `slot` is not touched after that.
void RoutineScheduler::finish(std::uint32_t index, bool stopped) {
  Slot& slot = slots_[index];
  const Routine::Handle frame = std::exchange(slot.frame, {});
  std::vector<RoutineHandle> waiters = std::move(slot.waiters);
  slot.waiters.clear();
  const RoutineHandle child = std::exchange(slot.child, {});
  if (RoutineOwner* owner = std::exchange(slot.owner, nullptr)) {
    auto& owned = owner->routines_;
    const std::uint32_t position = slot.ownerPosition;
    // The last entry fills the gap: removing slot 4 from {4, 7, 9} gives {9, 7}, and slot 9 is
    // told its new position 0.
    owned[position] = owned.back();
    slots_[owned[position]].ownerPosition = position;
    owned.pop_back();
  }
  ++slot.generation;
  slot.stopRequested = false;
  freeSlots_.push_back(index);
  --live_;
  // A nested routine ends before the frame it may refer into (the caller's locals it was given).
  if (stopped) stop(child);
  // Destructors of the routine's locals may call back into the scheduler; the slot is free now.
  frame.destroy();
  for (const RoutineHandle waiter : waiters) {
    // After a stop, waiters go on next frame. StopAllCoroutines may end a child before its caller,
    // and the caller must not run on in between.
    if (stopped) {
      nextFrame_.push_back(waiter);
    } else {
      resume(waiter);
    }
  }
}

void RoutineScheduler::pushTimer(std::vector<Timer>& heap, double due, RoutineHandle routine) {
  heap.push_back(Timer{due, nextSequence_++, routine});
  std::push_heap(heap.begin(), heap.end(), [](const Timer& a, const Timer& b) { return later(a, b); });
}

void RoutineScheduler::fireTimers(std::vector<Timer>& heap, double now, std::uint64_t sequenceLimit) {
  const auto order = [](const Timer& a, const Timer& b) { return later(a, b); };
  while (!heap.empty()) {
    const Timer top = heap.front();
    // Waits begun this frame stay in the heap; otherwise a routine looping on a zero wait would
    // keep this loop going forever.
    if (top.due > now + kTimeEpsilon || top.sequence >= sequenceLimit) break;
    std::pop_heap(heap.begin(), heap.end(), order);
    heap.pop_back();
    resume(top.routine);
  }
}

// Slots forget the owner before anything stops, because a routine that is executing now is only
// marked and finishes later, when the owner may be gone.
void RoutineScheduler::detachOwner(RoutineOwner& owner) {
  std::vector<RoutineHandle> owned;
  owned.reserve(owner.routines_.size());
  for (const std::uint32_t index : owner.routines_) {
    slots_[index].owner = nullptr;
    owned.push_back(RoutineHandle{index, slots_[index].generation});
  }
  owner.routines_.clear();
  for (const RoutineHandle handle : owned) stop(handle);
}

void RoutineScheduler::beginFrame(double gameTime, double realTime) {
  gameNow_ = gameTime;
  realNow_ = realTime;
  frameSequence_ = nextSequence_;
  // Waits for the next frame made from here on go into the other list, so they are not served in
  // this frame.
  nextFrameRunning_.swap(nextFrame_);
}

void RoutineScheduler::runFrame() {
  for (const RoutineHandle handle : nextFrameRunning_) resume(handle);
  nextFrameRunning_.clear();

  if (!polls_.empty()) {
    std::vector<Poll> checking;
    checking.swap(polls_);
    for (const Poll& poll : checking) {
      // Checked before `wait` is used: it points into the coroutine frame, which is gone once the
      // routine ended.
      if (slotOf(poll.routine) == nullptr) continue;
      // A true condition means wait on; a poll added this frame is kept without being asked.
      if (poll.sequence >= frameSequence_ || poll.wait->condition()) {
        polls_.push_back(poll);
      } else {
        resume(poll.routine);
      }
    }
  }

  fireTimers(gameTimers_, gameNow_, frameSequence_);
  fireTimers(realTimers_, realNow_, frameSequence_);
}

void RoutineScheduler::runEndOfFrame() {
  endOfFrameRunning_.swap(endOfFrame_);
  for (const RoutineHandle handle : endOfFrameRunning_) resume(handle);
  endOfFrameRunning_.clear();
}

// --- waits ------------------------------------------------------------------------------------

void NextFrameWait::await_suspend(Routine::Handle routine) const {
  routine.promise().scheduler->nextFrame_.push_back(routine.promise().self);
}

void EndOfFrameWait::await_suspend(Routine::Handle routine) const {
  routine.promise().scheduler->endOfFrame_.push_back(routine.promise().self);
}

void GameSecondsWait::await_suspend(Routine::Handle routine) const {
  RoutineScheduler& scheduler = *routine.promise().scheduler;
  // Due times count from the frame's start: at gameNow_ 1.0 a wait of 0.5 is due at 1.5, however
  // late in the frame it began.
  scheduler.pushTimer(scheduler.gameTimers_, scheduler.gameNow_ + nonNegative(seconds), routine.promise().self);
}

void RealSecondsWait::await_suspend(Routine::Handle routine) const {
  RoutineScheduler& scheduler = *routine.promise().scheduler;
  scheduler.pushTimer(scheduler.realTimers_, scheduler.realNow_ + nonNegative(seconds), routine.promise().self);
}

void WhileWait::await_suspend(Routine::Handle routine) {
  RoutineScheduler& scheduler = *routine.promise().scheduler;
  scheduler.polls_.push_back(RoutineScheduler::Poll{routine.promise().self, this, scheduler.nextSequence_++});
}

bool RoutineWait::await_suspend(Routine::Handle routine) const {
  RoutineScheduler& scheduler = *routine.promise().scheduler;
  // Returning false goes on without suspending; a routine waiting for itself would never wake.
  if (target == routine.promise().self) return false;
  RoutineScheduler::Slot* slot = scheduler.slotOf(target);
  if (slot == nullptr) return false;
  slot->waiters.push_back(routine.promise().self);
  return true;
}

bool ChildRoutineWait::await_suspend(Routine::Handle waiting) {
  RoutineScheduler& scheduler = *waiting.promise().scheduler;
  RoutineScheduler::Slot* parent = scheduler.slotOf(waiting.promise().self);
  RoutineOwner* owner = parent != nullptr ? parent->owner : nullptr;
  const RoutineHandle started = scheduler.start(std::move(child), owner);
  RoutineScheduler::Slot* slot = scheduler.slotOf(started);
  // The child already ended during its first run, so the caller goes on without suspending.
  if (slot == nullptr) return false;
  slot->waiters.push_back(waiting.promise().self);
  // Looked up again: starting the child may have grown the slot table.
  if (RoutineScheduler::Slot* caller = scheduler.slotOf(waiting.promise().self)) caller->child = started;
  return true;
}

// --- owner ------------------------------------------------------------------------------------

RoutineOwner::~RoutineOwner() {
  if (scheduler_ != nullptr && !routines_.empty()) scheduler_->detachOwner(*this);
}

RoutineHandle RoutineOwner::StartCoroutine(Routine routine) {
  if (scheduler_ == nullptr) {
    spdlog::error("{}: cannot start a routine before it is attached to a frame loop", routineOwnerName());
    return {};
  }
  if (!canStartRoutines()) {
    spdlog::warn("{}: cannot start a routine while inactive", routineOwnerName());
    return {};
  }
  return scheduler_->start(std::move(routine), this);
}

void RoutineOwner::StopCoroutine(RoutineHandle handle) {
  if (scheduler_ == nullptr) return;
  RoutineScheduler::Slot* slot = scheduler_->slotOf(handle);
  if (slot == nullptr || slot->owner != this) return;
  scheduler_->stop(handle);
}

void RoutineOwner::StopAllCoroutines() {
  if (scheduler_ == nullptr || routines_.empty()) return;
  // Handles are copied first because each finish edits routines_; routines started by destructors
  // meanwhile are not in the copy and stay alive.
  std::vector<RoutineHandle> owned;
  owned.reserve(routines_.size());
  for (const std::uint32_t index : routines_) {
    owned.push_back(RoutineHandle{index, scheduler_->slots_[index].generation});
  }
  for (const RoutineHandle handle : owned) scheduler_->stop(handle);
}

}  // namespace tp::engine
