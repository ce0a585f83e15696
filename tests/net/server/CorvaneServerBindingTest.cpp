// The driver component in server mode runs this library's socket server.

#include "tests/net/server/FrameTestClient.hpp"

#include "net/client/CorvaneManager.hpp"
#include "net/server/CorvaneServerBinding.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/SyncTick.hpp"
#include "net/shared/ThreadManager.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace Corvane::test {
namespace {

// The world and its clock are virtual but the server's sockets are real, so tests step frames and
// also wait for real traffic.
class CorvaneServerBindingTest : public ::testing::Test {
 protected:
  // This state is static and outlives the fixture, so whatever is left here would leak into the
  // next test.
  void TearDown() override {
    CorvaneServerBinding::reset();
    CorvaneManager::reset();
    Server::reset();
    ThreadManager::reset();
    CorvaneResponseHandler::reset();
    SharedVariables::reset();
    NetLog::reset();
  }

  // Runs a frame before each check, since messages are handled only while frames run. The limit is
  // five seconds of real time, and the short wait gives the socket threads a chance to deliver.
  bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      runner.frames(1);  // the manager drains the queue on its fixed steps
      if (done()) return true;
      (void)ThreadManager::WaitForWork(std::chrono::milliseconds(2));
    }
    return false;
  }

  // The clock is declared first because the world and the runner are built on it, and members are
  // destroyed in reverse order.
  tp::engine::VirtualClock clock;
  tp::engine::World world{clock};
  tp::engine::VirtualRunner runner{world.loop(), clock};
};

TEST_F(CorvaneServerBindingTest, AServerModeManagerStartsTheServerSendsToAllAndClosesOnQuit) {
  ServerOptions options;
  options.loop = &world.loop();
  options.bindAddress = "127.0.0.1";
  // Installed before the frames in which the manager is expected to bring the server up.
  CorvaneServerBinding::install(options);
  auto& manager = world.createObject("Corvane").addComponent<CorvaneManager>();
  manager.TYPE = BuildType::isServer;
  // Port 0 lets the system choose, so the client asks ServerSockets::Port() once the server runs.
  manager.PORT = 0;
  manager.IdPrefix.assign(1, 'S');
  runner.frames(2);
  ASSERT_TRUE(ServerSockets::isServerRunning());

  FrameTestClient client(FrameTestClient::Kind::Tcp, ServerSockets::Port());
  std::optional<ReceivedFrame> welcome;
  ASSERT_TRUE(pumpUntil([&] { return (welcome = client.take(1)).has_value(); }));
  answerWelcome(client, *welcome, "needID");
  // Kind 3 closes the registration; the broadcast waits for it so that the client is already among
  // the receivers.
  ASSERT_TRUE(pumpUntil([&] { return client.take(3).has_value(); }));

  manager.SendToAll(R"({"type":"Sync_Tick","ConnectionId":"","serverTick":200})");
  EXPECT_TRUE(pumpUntil([&] { return client.takeLayerMessage("Sync_Tick").has_value(); }));

  world.application().quit();
  // The quit is given one frame to take effect before the server is checked.
  runner.frames(1);
  EXPECT_FALSE(ServerSockets::isServerRunning());
}

TEST_F(CorvaneServerBindingTest, ATickingServerSendsItsTickToEachClientAsItRegisters) {
  ServerOptions options;
  options.loop = &world.loop();
  options.bindAddress = "127.0.0.1";
  CorvaneServerBinding::install(options);
  auto& manager = world.createObject("Corvane").addComponent<CorvaneManager>();
  manager.TYPE = BuildType::isServer;
  manager.PORT = 0;
  manager.isFps = true;
  runner.frames(2);
  ASSERT_TRUE(ServerSockets::isServerRunning());

  FrameTestClient client(FrameTestClient::Kind::Tcp, ServerSockets::Port());
  std::optional<ReceivedFrame> welcome;
  ASSERT_TRUE(pumpUntil([&] { return (welcome = client.take(1)).has_value(); }));
  // Read before the welcome is answered, so the tick sent at registration cannot be lower.
  const int tickBefore = manager.ServerTick();
  answerWelcome(client, *welcome, "needID");
  std::optional<std::string> tick;
  ASSERT_TRUE(pumpUntil([&] { return (tick = client.takeLayerMessage("Sync_Tick")).has_value(); }));
  const int sent = tp::json::fromJson<SyncTick>(*tick)->serverTick;
  EXPECT_GE(sent, tickBefore) << "the tick when it registered, long before the next multiple of 200";
  // The regular broadcast falls on multiples of 200. A tick of 37 can only come from registering,
  // while 200 could be the broadcast.
  EXPECT_LT(sent, 200);
}

}  // namespace
}  // namespace Corvane::test
