/*
 * Checks how one screen replaces another. A load is a request: the old objects leave and the new
 * screen's builder runs at the end of the frame, so the tests step the runner before they look.
 * The fixture registers two builders, each making a canvas with one probed panel, and logs the
 * loaded signal, so teardown, building and notification appear in a single sequence.
 */
#include "Probe.hpp"

#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

namespace tp::engine::test {
namespace {

struct ScreenFixture : WorldFixture {
  void SetUp() override {
    for (const std::string name : {"LoginScene", "MainScene"}) {
      // The name is captured by value because the builder runs long after the loop variable is
      // gone.
      world.screens().registerScreen(name, [this, name](World& w) {
        GameObject& canvas = w.createObject("Canvas");
        canvas.addChild(name + "Panel").addComponent<Probe>(log);
      });
    }
    world.screens().onScreenLoaded.add([this](const std::string& name) { log.push_back("loaded " + name); });
  }
};

TEST_F(ScreenFixture, LoadReplacesScreenObjectsAtTheEndOfTheFrame) {
  EXPECT_TRUE(world.screens().load("LoginScene"));
  EXPECT_EQ(world.rootCount(), 0u);
  runner.frames(1);
  EXPECT_EQ(world.screens().activeScreen(), "LoginScene");
  ASSERT_NE(world.find("Canvas/LoginScenePanel"), nullptr);
  log.clear();
  world.screens().load("MainScene");
  runner.frames(1);
  EXPECT_EQ(world.find("Canvas/LoginScenePanel"), nullptr);
  EXPECT_NE(world.find("Canvas/MainScenePanel"), nullptr);
  EXPECT_EQ(world.rootCount(), 1u);
  // The old panel was built at the end of the previous frame, so its Start falls in this one,
  // before the swap. Teardown comes before building, and the signal follows both.
  EXPECT_EQ(log, (Log{"LoginScenePanel.Start", "LoginScenePanel.OnDisable", "LoginScenePanel.OnDestroy",
                      "MainScenePanel.Awake", "MainScenePanel.OnEnable", "loaded MainScene"}));
}

TEST_F(ScreenFixture, PersistentObjectsKeepRunningAcrossLoads) {
  GameObject& manager = world.createObject("GeneralManager");
  GameObject& child = manager.addChild("Child");
  child.markPersistent();  // marks the root
  Probe& probe = manager.addComponent<Probe>(log);
  probe.StartCoroutine(probe.tickEverySecond());
  world.screens().load("LoginScene");
  runner.frames(1);
  world.screens().load("MainScene");
  runner.advance(1.0);
  // Comparing addresses shows that the same child survived, not one built again under the same
  // name.
  EXPECT_EQ(world.find("GeneralManager/Child"), &child);
  EXPECT_EQ(std::count(log.begin(), log.end(), "GeneralManager.tick"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "GeneralManager.OnDestroy"), 0);
}

TEST_F(ScreenFixture, UnknownScreenIsRefusedAndTheCurrentOneStays) {
  world.screens().load("LoginScene");
  runner.frames(1);
  EXPECT_FALSE(world.screens().load("NoSuchScene"));
  runner.frames(1);
  EXPECT_EQ(world.screens().activeScreen(), "LoginScene");
  EXPECT_NE(world.find("Canvas/LoginScenePanel"), nullptr);
}

TEST_F(ScreenFixture, LoadRequestedFromABehaviourOfTheLeavingScreenIsSafe) {
  class Leaver : public Behaviour {
   protected:
    void Update() override {
      world().screens().load("MainScene");
      // The canvas now has two reasons to go, this call and the pending load, and the swap has to
      // cope with both.
      world().destroy(gameObject());
    }
  };
  world.screens().load("LoginScene");
  runner.frames(1);
  world.find("Canvas")->addComponent<Leaver>();
  runner.frames(2);
  EXPECT_EQ(world.screens().activeScreen(), "MainScene");
  EXPECT_NE(world.find("Canvas/MainScenePanel"), nullptr);
}

}  // namespace
}  // namespace tp::engine::test
