/*
 * Runs a real loopback server from the test's own thread and clears the process-wide state
 * afterwards. Waiting helpers all go through pumpUntil, which drains the server's queue between
 * checks, since nothing else here would do so while the test waits. That wait is bounded by real
 * time, while advance moves only the virtual clock. The server must be started before a client
 * connects, because the clients ask ServerSockets for its port.
 */
#include "tests/net/server/ServerFixture.hpp"

#include "net/server/ServerSockets.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerResponseHandler.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"

#include <chrono>

namespace Corvane::test {

void ServerFixture::TearDown() {
  Server::reset();
  ThreadManager::reset();
  CorvaneResponseHandler::reset();
  ServerResponseHandler::reset();
  SharedVariables::reset();
  NetLog::reset();
}

void ServerFixture::startServer(int maxPlayers, const std::string& idPrefix, bool udp, std::size_t maxSendQueueBytes) {
  // Only the UDP switch changes; the web socket one is passed back as it was.
  SharedVariables::setManagerSwitches(SharedVariables::isWebSocket(), udp);
  ServerOptions options;
  options.maxSendQueueBytes = maxSendQueueBytes;
  options.loop = &loop;
  options.bindAddress = "127.0.0.1";
  options.workerThreads = 2;
  options.linkSecret = kLinkSecret;
  // Port 0 lets the system pick a free port, which is why the real one is read back below.
  Server::Start(maxPlayers, 0, idPrefix, options);
  ASSERT_GT(ServerSockets::Port(), 0);
}

// Leaves workerThreads to the caller, who may set 0 to keep the socket work on this thread.
void ServerFixture::startServerWith(int maxPlayers, ServerOptions options) {
  options.loop = &loop;
  options.bindAddress = "127.0.0.1";
  options.linkSecret = kLinkSecret;
  Server::Start(maxPlayers, 0, "P", options);
  ASSERT_GT(ServerSockets::Port(), 0);
}

bool ServerFixture::pumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    Server::StartListningOnSocket();
    if (done()) return true;
    if (ServerSockets::socketsOnMainThread())
      (void)ServerSockets::runSocketWork(std::chrono::steady_clock::now() + std::chrono::milliseconds(2));
    else (void)ThreadManager::WaitForWork(std::chrono::milliseconds(2));
  }
  // A timeout is only reported, not failed, so the caller has to check the result.
  return false;
}

void ServerFixture::advance(double seconds) {
  const double step = 0.5;
  // The last step is cut to fit: advance(1.2) runs 0.5, 0.5 and 0.2.
  for (double done = 0; done < seconds; done += step) {
    (void)ServerSockets::runSocketWork(std::chrono::steady_clock::now());
    Server::StartListningOnSocket();
    runner.advance(std::min(step, seconds - done));
  }
  // Handles what the last step left in the queue.
  Server::StartListningOnSocket();
}

std::unique_ptr<FrameTestClient> ServerFixture::connectTcp() {
  return std::make_unique<FrameTestClient>(FrameTestClient::Kind::Tcp, ServerSockets::Port());
}

std::unique_ptr<FrameTestClient> ServerFixture::connectUdp() {
  return std::make_unique<FrameTestClient>(FrameTestClient::Kind::Udp, ServerSockets::Port());
}

std::optional<ReceivedFrame> ServerFixture::waitFor(FrameTestClient& client, std::int32_t kind) {
  std::optional<ReceivedFrame> frame;
  // The last take stays in frame, so a timeout returns it empty.
  pumpUntil([&] { return (frame = client.take(kind)).has_value(); });
  return frame;
}

std::optional<std::string> ServerFixture::waitForLayerMessage(FrameTestClient& client, const std::string& needle) {
  std::optional<std::string> text;
  pumpUntil([&] { return (text = client.takeLayerMessage(needle)).has_value(); });
  return text;
}

std::string ServerFixture::handshake(FrameTestClient& client, const std::string& userId, std::int32_t* slot,
                                     std::string* udpKey) {
  // The callback keeps the server pumped while the client waits for its answers.
  const Registration registration =
      registerOverStream(client, userId, [&](std::int32_t kind) { return waitFor(client, kind); });
  if (slot) *slot = registration.slot;
  if (udpKey) *udpKey = registration.udpKey;
  return registration.id;
}

}  // namespace Corvane::test
