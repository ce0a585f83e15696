/*
 * Checks when behaviours receive their life calls and in what order: waking, starting, updating,
 * disabling and the end of a frame. Each test builds objects in the fixture's world, steps the
 * runner by frames or virtual seconds, and compares the shared log, which probes fill with entries
 * such as "A.Awake". Updates are counted rather than logged. Entries present before the first step
 * come from addComponent itself, as Start and the updates wait for the runner.
 */
#include "Probe.hpp"

#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/scene/Renderer.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

namespace tp::engine::test {
namespace {

// Awake of a template's controller sees children added after it.
class FindsChildOnAwake : public Behaviour {
 public:
  bool sawChild = false;

 protected:
  void Awake() override { sawChild = gameObject().find("Later") != nullptr; }
};

TEST_F(WorldFixture, LifeCallsRunInOrderAndStartWaitsForTheFrame) {
  GameObject& object = world.createObject("A");
  Probe& probe = object.addComponent<Probe>(log);
  EXPECT_EQ(log, (Log{"A.Awake", "A.OnEnable"}));
  runner.frames(1);
  EXPECT_EQ(log, (Log{"A.Awake", "A.OnEnable", "A.Start"}));
  EXPECT_EQ(probe.updates, 1);
  // The first frame already gave one update, so a virtual second adds 60 more, while fixed updates
  // keep their own rate and total 50.
  runner.advance(1.0);
  EXPECT_EQ(probe.updates, 61);
  EXPECT_EQ(probe.fixedUpdates, 50);
}

TEST_F(WorldFixture, TemplateLifeCallsWaitUntilTheWholeTemplateIsBuilt) {
  FindsChildOnAwake* controller = nullptr;
  // No object is called "Nowhere", so the second argument is null and the template is still built.
  GameObject& made = world.instantiate(
      [&](GameObject& root) {
        root.setName("Panel");
        controller = &root.addComponent<FindsChildOnAwake>();
        root.addChild("Later").addComponent<Probe>(log);
        // The probe is already attached here, yet its Awake and OnEnable are held back until the
        // builder returns.
        EXPECT_TRUE(log.empty());
      },
      world.find("Nowhere"));
  EXPECT_EQ(made.name(), "Panel");
  EXPECT_TRUE(controller->sawChild);
  EXPECT_EQ(log, (Log{"Later.Awake", "Later.OnEnable"}));
}

TEST_F(WorldFixture, InactiveObjectWakesOnFirstActivation) {
  GameObject& parent = world.createObject("P");
  parent.setActive(false);
  GameObject& child = parent.addChild("C");
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());
  child.addComponent<Probe>(log);
  runner.frames(2);
  EXPECT_TRUE(log.empty());
  parent.setActive(true);
  runner.frames(1);
  EXPECT_EQ(log, (Log{"C.Awake", "C.OnEnable", "C.Start"}));
}

TEST_F(WorldFixture, DeactivatingEndsRoutinesButDisablingTheBehaviourDoesNot) {
  GameObject& object = world.createObject("A");
  Probe& probe = object.addComponent<Probe>(log);
  probe.StartCoroutine(probe.tickEverySecond());
  probe.setEnabled(false);
  // Slightly more than one second, so the routine's one-second wait has run out and left a tick.
  runner.advance(1.01);
  EXPECT_EQ(probe.updates, 0);
  EXPECT_EQ(log.back(), "A.tick");
  probe.setEnabled(true);
  object.setActive(false);
  EXPECT_EQ(probe.routineCount(), 0u);
  // Long enough for a surviving routine to tick again, which would replace OnDisable as the last
  // entry.
  runner.advance(2.0);
  EXPECT_EQ(log.back(), "A.OnDisable");
  EXPECT_TRUE(probe.StartCoroutine(probe.tickEverySecond()).empty());  // refused while inactive
  object.setActive(true);
  EXPECT_EQ(log.back(), "A.OnEnable");
}

TEST_F(WorldFixture, BehavioursWithoutPerFrameCallsLeaveTheUpdateList) {
  GameObject& object = world.createObject("A");
  object.addComponent<Quiet>();
  object.addComponent<Probe>(log);
  runner.frames(3);
  EXPECT_EQ(world.updatingCount(), 1u);
}

TEST_F(WorldFixture, BehaviourAddedDuringUpdateStartsNextFrame) {
  class Spawner : public Behaviour {
   public:
    explicit Spawner(Log& log) : log_(&log) {}

   protected:
    void Update() override {
      // Without this guard the second frame would spawn another object and add its Awake and
      // OnEnable to the log.
      if (done_) return;
      done_ = true;
      world().createObject("Spawned").addComponent<Probe>(*log_);
    }

   private:
    Log* log_;
    bool done_ = false;
  };
  world.createObject("S").addComponent<Spawner>(log);
  runner.frames(1);
  EXPECT_EQ(log, (Log{"Spawned.Awake", "Spawned.OnEnable"}));
  runner.frames(1);
  EXPECT_EQ(log.back(), "Spawned.Start");
}

TEST_F(WorldFixture, KeyPressIsSeenDuringTheNextFrameOnly) {
  int seen = 0;
  class KeyWatcher : public Behaviour {
   public:
    explicit KeyWatcher(int& seen) : seen_(&seen) {}

   protected:
    void Update() override {
      if (world().keys().getKeyDown(Key::Escape)) ++*seen_;
    }

   private:
    int* seen_;
  };
  world.createObject("K").addComponent<KeyWatcher>(seen);
  runner.frames(1);
  world.keys().press(Key::Escape);
  // The key is not released, so one sighting in three frames shows that getKeyDown reports the
  // press and not the holding.
  runner.frames(3);
  EXPECT_EQ(seen, 1);
}

// Drawing comes after LateUpdate and before routines waiting for the end of the frame.
TEST_F(WorldFixture, RendererDrawsAfterLateUpdateAndBeforeEndOfFrameRoutines) {
  struct RecordingRenderer : Renderer {
    Log* log;
    void render(const World& drawn) override { log->push_back("render " + std::to_string(drawn.rootCount())); }
  } renderer;
  renderer.log = &log;
  class Late : public Behaviour {
   public:
    explicit Late(Log& log) : log_(&log) {}
    // Static with a pointer parameter, so the coroutine frame holds its own copy of the pointer
    // and does not depend on the behaviour.
    static Routine atEnd(Log* log) {
      co_await endOfFrame();
      log->push_back("endOfFrame");
    }

   protected:
    void LateUpdate() override { log_->push_back("late"); }

   private:
    Log* log_;
  };
  Late& late = world.createObject("L").addComponent<Late>(log);
  world.setRenderer(&renderer);
  late.StartCoroutine(Late::atEnd(&log));
  runner.frames(1);
  // The renderer is a local and dies before the fixture's world, so it is detached while both
  // still exist.
  world.setRenderer(nullptr);
  EXPECT_EQ(log, (Log{"late", "render 1", "endOfFrame"}));
}

}  // namespace
}  // namespace tp::engine::test
