/*
 * Drives CorvaneManager in an engine world whose time moves only when a test advances the runner.
 * The tests cover draining the main-thread queue, following the server's tick, keeping one manager
 * across screens, clearing listeners on a screen change and sending the tick as a server. Messages
 * go straight into the response tables, so no connection is opened. Client, manager and shared
 * variables are static state, so the fixture resets them between tests.
 */
#include "net/client/Client.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/ServerResponseHandler.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"

#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

class CorvaneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Client::reset();
    CorvaneManager::reset();
    // The screens build nothing; registering them lets load() find the two names the tests switch
    // to.
    world.screens().registerScreen("LoginScene", [](tp::engine::World&) {});
    world.screens().registerScreen("MainScene", [](tp::engine::World&) {});
  }
  void TearDown() override {
    Client::reset();
    CorvaneManager::reset();
    SharedVariables::reset();
  }

  CorvaneManager& addManager(const std::string& name = "Corvane") {
    auto& object = world.createObject(name);
    return object.addComponent<CorvaneManager>();
  }

  // Declaration order matters: world takes the clock and runner takes both, so each is built after
  // what it refers to and destroyed before it.
  tp::engine::VirtualClock clock;
  tp::engine::World world{clock};
  tp::engine::VirtualRunner runner{world.loop(), clock};
};

TEST_F(CorvaneManagerTest, ReceivedWorkReachesTheApplicationOnlyThroughALiveManagersFixedStep) {
  int ran = 0;
  ThreadManager::ExecuteOnMainThread([&] { ++ran; });
  runner.advance(0.5);
  EXPECT_EQ(ran, 0);  // nobody drains the queue

  world.build([&] { addManager().useUDP = true; });  // settings are in place before Awake
  runner.advance(0.1);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(CorvaneManager::isClient());
  EXPECT_TRUE(SharedVariables::isUDP());
  EXPECT_TRUE(world.application().runInBackground());
}

TEST_F(CorvaneManagerTest, TickAdoptsTheServersOnlyBeyondTheTolerance) {
  CorvaneManager& manager = addManager();
  runner.advance(0.1);
  // From 100, a server value of 101 is one off and ignored, while 102 is two off and adopted. The
  // interpolation tick runs two behind, so 102 gives 100.
  manager.setServerTick(100);
  auto& table = CorvaneResponseHandler::instance();
  table.CheckAndCallResponseMethod("Sync_Tick", R"({"type":"Sync_Tick","serverTick":101})");
  EXPECT_EQ(manager.ServerTick(), 100);
  table.CheckAndCallResponseMethod("Sync_Tick", R"({"type":"Sync_Tick","serverTick":102})");
  EXPECT_EQ(manager.ServerTick(), 102);
  EXPECT_EQ(manager.Interpolationtick(), 100);
  runner.advance(1.0);
  EXPECT_EQ(manager.ServerTick(), 102);  // without isFps the tick stands still
  manager.isFps = true;
  runner.advance(0.1);
  EXPECT_GT(manager.ServerTick(), 102);
}

TEST_F(CorvaneManagerTest, ASecondManagerOnALaterScreenLeavesTheFirstInCharge) {
  CorvaneManager& first = addManager();
  runner.advance(0.1);
  // The first manager's object has to survive this load, or the second manager would find no rival
  // and take over.
  world.screens().load("MainScene");
  runner.advance(0.1);
  addManager("Corvane (2)");
  runner.advance(0.1);
  EXPECT_EQ(CorvaneManager::instance(), &first);
  EXPECT_NE(world.find("Corvane"), nullptr);
  EXPECT_EQ(world.find("Corvane (2)"), nullptr);
}

TEST_F(CorvaneManagerTest, AScreenChangeDropsScreenListenersAndKeepsPermanentOnes) {
  addManager();
  runner.advance(0.1);
  std::vector<std::string> calls;
  Client::AddResponseListener("t", [&](const std::string&) { calls.push_back("screen"); });
  Client::AddPermanentResponseListener("t", [&](const std::string&) { calls.push_back("permanent"); });
  world.screens().load("LoginScene");
  runner.advance(0.1);
  ServerResponseHandler::instance().CheckAndCallResponseMethod("t", "{}");
  EXPECT_EQ(calls, (std::vector<std::string>{"permanent"}));
}

TEST_F(CorvaneManagerTest, AServerSendsTheTickEveryTwoHundredStepsThroughItsServerSide) {
  std::vector<std::string> sent;
  int started = 0;
  // These hooks are static and capture the test's locals by reference, so they must not be called
  // after the body returns.
  CorvaneManager::serverRole.start = [&](int maxPlayers, int port, const std::string&) {
    EXPECT_EQ(maxPlayers, 100);
    EXPECT_EQ(port, 31000);
    ++started;
  };
  CorvaneManager::serverRole.sendToAll = [&](const std::string& json) { sent.push_back(json); };
  CorvaneManager* built = nullptr;
  world.build([&] {
    built = &addManager();
    built->TYPE = BuildType::isServer;
    built->PORT = 31000;
    built->isFps = true;
  });
  CorvaneManager& manager = *built;
  runner.advance(0.1);
  EXPECT_EQ(started, 1);
  manager.setServerTick(190);
  // Counting from 190, the steps end near 215 and cross one multiple of 200; the next, 400, is out
  // of reach.
  runner.advance(0.5);  // 25 fixed steps pass tick 200
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], R"({"type":"Sync_Tick","ConnectionId":"","serverTick":200})");
  // This lies 1001 below the largest 32-bit int. The next step starts the count over long before
  // it could overflow, and a message with the new tick goes out at once although 2 is no multiple
  // of 200.
  manager.setServerTick(2147482646);
  runner.advance(0.02);
  EXPECT_EQ(sent.back(), R"({"type":"Sync_Tick","ConnectionId":"","serverTick":2})");
}

}  // namespace
}  // namespace Corvane
