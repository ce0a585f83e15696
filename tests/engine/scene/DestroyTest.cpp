/*
 * Checks that destroying objects and components is queued and carried out at the end of the frame,
 * with life calls in a fixed order. Tests build a small tree, call destroy and step the world
 * through the runner, by frames or by seconds. Probe components write their life calls to the
 * shared log, while Ref handles show when a target is really gone.
 */
#include "Probe.hpp"

#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

namespace tp::engine::test {
namespace {

struct DestroyFixture : WorldFixture {};

// Destroys its target from Update and checks it is still there for the rest of the frame.
class Destroyer : public Behaviour {
 public:
  GameObject* target = nullptr;
  bool stillFoundAfterDestroy = false;

 protected:
  void Update() override {
    // Acts once: the target is cleared below, so later frames do not touch an object that is gone.
    if (target == nullptr) return;
    world().destroy(*target);
    // Looks the target up by path, so it must be the object at Panel/Item.
    stillFoundAfterDestroy = world().find("Panel/Item") != nullptr;
    target = nullptr;
  }
};

TEST_F(DestroyFixture, DestroyTakesEffectAtTheEndOfTheFrame) {
  GameObject& panel = world.createObject("Panel");
  GameObject& item = panel.addChild("Item");
  item.addComponent<Probe>(log);
  item.addChild("Leaf").addComponent<Probe>(log);
  Ref<GameObject> itemRef(&item);
  Destroyer& destroyer = world.createObject("D").addComponent<Destroyer>();
  destroyer.target = &item;
  panel.addChild("Hidden").setActive(false);
  // Panel, Item, Leaf, D and Hidden. Removing Item takes Leaf along, which leaves three.
  EXPECT_EQ(world.objectCount(), 5u);  // inactive objects count
  // Drops the entries written while building, so the log holds only what the frame does.
  log.clear();
  runner.frames(1);
  EXPECT_EQ(world.objectCount(), 3u);
  EXPECT_TRUE(destroyer.stillFoundAfterDestroy);
  EXPECT_FALSE(itemRef);
  EXPECT_EQ(world.find("Panel/Item"), nullptr);
  EXPECT_EQ(panel.childCount(), 1u);
  // Start ran first (new behaviours), then every OnDisable of the subtree before any OnDestroy.
  EXPECT_EQ(log,
            (Log{"Item.Start", "Leaf.Start", "Item.OnDisable", "Leaf.OnDisable", "Item.OnDestroy", "Leaf.OnDestroy"}));
}

TEST_F(DestroyFixture, DestroyedBehaviourRoutinesEnd) {
  GameObject& object = world.createObject("A");
  Probe& probe = object.addComponent<Probe>(log);
  probe.StartCoroutine(probe.tickEverySecond());
  EXPECT_EQ(world.loop().routines().liveCount(), 1u);
  world.destroy(object);
  runner.frames(1);
  EXPECT_EQ(world.loop().routines().liveCount(), 0u);
  // Three seconds would give a routine that ticks every second time to write, if it were still
  // alive.
  runner.advance(3.0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "A.tick"), 0);
}

TEST_F(DestroyFixture, DestroyingAComponentKeepsTheObject) {
  GameObject& object = world.createObject("A");
  Probe& probe = object.addComponent<Probe>(log);
  Ref<Probe> probeRef(&probe);
  world.destroy(probe);
  world.destroy(probe);  // twice is harmless
  // Still valid: destroy has only queued the component until the frame ends.
  EXPECT_TRUE(probeRef);
  runner.frames(1);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(object.getComponent<Probe>(), nullptr);
  EXPECT_EQ(log, (Log{"A.Awake", "A.OnEnable", "A.Start", "A.OnDisable", "A.OnDestroy"}));
}

TEST_F(DestroyFixture, ParentAndChildQueuedTogetherGoOnce) {
  GameObject& parent = world.createObject("P");
  GameObject& child = parent.addChild("C");
  child.addComponent<Probe>(log);
  world.destroy(child);
  world.destroy(parent);
  // The child is due twice, by its own request and as part of its parent, yet gets a single
  // OnDestroy.
  runner.frames(1);
  EXPECT_EQ(world.rootCount(), 0u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "C.OnDestroy"), 1);
}

TEST_F(DestroyFixture, DelayedDestroyWaitsForGameTime) {
  Ref<GameObject> toast(&world.createObject("Toast"));
  Ref<GameObject> early(&world.createObject("Early"));
  world.destroy(*toast, 2.0);
  world.destroy(*early, 5.0);
  world.destroy(*early);  // gone before its delayed destroy is due: nothing happens then
  // Game time runs at half speed, so the 2.0 second delay takes 4.0 seconds on the runner.
  world.loop().setTimeScale(0.5);
  // 3.9 seconds give 1.95 of game time, just short; the further 0.2 below bring it to 2.05.
  runner.advance(3.9);
  EXPECT_TRUE(toast);
  EXPECT_FALSE(early);
  runner.advance(0.2);
  EXPECT_FALSE(toast);
  // Carries game time to 7.05, past the 5.0 second destroy of the object already gone, and no
  // routine may be left waiting.
  runner.advance(10.0);
  EXPECT_EQ(world.loop().routines().liveCount(), 0u);
}

TEST_F(DestroyFixture, InactiveObjectIsDestroyedWithoutLifeCalls) {
  GameObject& object = world.createObject("A");
  // Made inactive before the Probe is added, so it never wakes and, having had no Awake, gets no
  // OnDisable or OnDestroy either.
  object.setActive(false);
  object.addComponent<Probe>(log);
  world.destroy(object);
  runner.frames(1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(world.rootCount(), 0u);
}

}  // namespace
}  // namespace tp::engine::test
