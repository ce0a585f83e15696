#pragma once

#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/Behaviour.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tp::engine::test {

using Log = std::vector<std::string>;

// A behaviour that writes every life call it receives, prefixed with its object's name.
class Probe : public Behaviour {
 public:
  explicit Probe(Log& log) : log_(&log) {}
  int updates = 0;
  int fixedUpdates = 0;

  Routine tickEverySecond() {
    for (;;) {
      co_await seconds(1.0);
      write("tick");
    }
  }

 protected:
  void Awake() override { write("Awake"); }
  void OnEnable() override { write("OnEnable"); }
  void Start() override { write("Start"); }
  void Update() override { ++updates; }
  void FixedUpdate() override { ++fixedUpdates; }
  void OnDisable() override { write("OnDisable"); }
  void OnDestroy() override { write("OnDestroy"); }

 private:
  void write(const std::string& what) { log_->push_back(gameObject().name() + "." + what); }
  Log* log_;
};

// A behaviour that overrides no per-frame call.
class Quiet : public Behaviour {};

// A world on a virtual clock, with the log its probes write to.
struct WorldFixture : ::testing::Test {
  Log log;  // before the world: its teardown still writes here
  VirtualClock clock;
  World world{clock};
  VirtualRunner runner{world.loop(), clock};
};

}  // namespace tp::engine::test
