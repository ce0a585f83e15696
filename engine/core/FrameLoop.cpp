/*
 * Turns clock readings into frame times and drives hooks, fixed steps, stages and routines from
 * them in one fixed order. Real time advances by the full reading, game time by a capped and
 * scaled one, and game time not yet spent on fixed steps is carried to the next frame. Lists that
 * callbacks may change while they run are either walked to a count taken beforehand or swapped out
 * first.
 */
#include "engine/core/FrameLoop.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace tp::engine {
namespace {
constexpr double kStepEpsilon = 1e-9;
// A frame never owes more fixed steps than this, so a long stall cannot spiral.
constexpr int kMaxFixedStepsPerFrame = 100;
}  // namespace

FrameLoop::FrameLoop(Clock& clock) : clock_(clock), lastClock_(clock.now()) {}

void FrameLoop::setTimeScale(double scale) { time_.timeScale = scale > 0.0 ? scale : 0.0; }

void FrameLoop::setFixedDeltaTime(double seconds) { time_.fixedDeltaTime = std::max(seconds, 0.001); }

void FrameLoop::setTargetFrameRate(int framesPerSecond) { time_.targetFrameRate = framesPerSecond; }

void FrameLoop::setMaximumDeltaTime(double seconds) { time_.maximumDeltaTime = std::max(seconds, 0.001); }

FrameLoop::HookId FrameLoop::addFrameHook(std::function<void()> hook) {
  frameHooks_.push_back(Hook{++lastHookId_, std::move(hook)});
  return lastHookId_;
}

FrameLoop::HookId FrameLoop::addFixedHook(std::function<void()> hook) {
  fixedHooks_.push_back(Hook{++lastHookId_, std::move(hook)});
  return lastHookId_;
}

void FrameLoop::removeHook(HookId id) {
  // Cleared in place so a running hook list keeps its positions; compacted by runHooks.
  for (auto* hooks : {&frameHooks_, &fixedHooks_}) {
    for (Hook& hook : *hooks) {
      if (hook.id == id) hook.run = nullptr;
    }
  }
}

void FrameLoop::atEndOfFrame(std::function<void()> work) { endOfFrameWork_.push_back(std::move(work)); }

void FrameLoop::runHooks(std::vector<Hook>& hooks) {
  // Hooks added during this pass lie beyond the count and first run on the next pass.
  const std::size_t count = hooks.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!hooks[i].run) continue;
    // Copied: the hook may add hooks (reallocating the list) or remove itself.
    const auto run = hooks[i].run;
    run();
  }
  std::erase_if(hooks, [](const Hook& hook) { return !hook.run; });
}

void FrameLoop::runFrame() {
  if (inFrame_) {
    spdlog::error("A frame was started from inside a frame; ignored");
    return;
  }
  const double now = clock_.now();
  const double realDelta = std::max(0.0, now - lastClock_);
  lastClock_ = now;

  inFrame_ = true;
  time_.unscaledDeltaTime = realDelta;
  time_.unscaledTime += realDelta;
  // The cap applies before the scale: a 2 s stall with cap 0.5 and scale 2 advances game time by 1
  // s.
  time_.deltaTime = std::min(realDelta, time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;
  ++time_.frameCount;
  routines_.beginFrame(time_.time, time_.unscaledTime);

  runHooks(frameHooks_);

  fixedOwed_ += time_.deltaTime;
  const double frameDelta = time_.deltaTime;
  int steps = 0;
  // With 0.05 s owed and a 0.02 s step, two steps run and about 0.01 s stays owed.
  while (fixedOwed_ + kStepEpsilon >= time_.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
    fixedOwed_ -= time_.fixedDeltaTime;
    ++steps;
    time_.fixedTime += time_.fixedDeltaTime;
    time_.inFixedStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    runHooks(fixedHooks_);
    if (stages_ != nullptr) stages_->fixedUpdate();
    time_.inFixedStep = false;
    time_.deltaTime = frameDelta;
  }
  // Reaching the limit drops the rest of the debt, so the next frame starts level.
  if (steps == kMaxFixedStepsPerFrame) fixedOwed_ = 0.0;
  // The epsilon can grant a step a hair early, which leaves a tiny negative debt.
  if (fixedOwed_ < 0.0) fixedOwed_ = 0.0;

  if (stages_ != nullptr) stages_->update();
  routines_.runFrame();
  if (stages_ != nullptr) stages_->lateUpdate();
  routines_.runEndOfFrame();
  if (!endOfFrameWork_.empty()) {
    std::vector<std::function<void()>> work;
    // Swapped out so that work queued by these items waits for the next frame.
    work.swap(endOfFrameWork_);
    for (auto& item : work) item();
  }
  if (stages_ != nullptr) stages_->endOfFrame();
  inFrame_ = false;
}

}  // namespace tp::engine
