#pragma once
// A networking client on a virtual clock: the frame loop drains the main-thread queue on
// every fixed step (as the driver component does), the network report is the headless one
// the test controls, and every event and log line of the layer is recorded.

#include "net/client/Client.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/shared/SharedVariables.hpp"
#include "net/shared/ThreadManager.hpp"

#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/services/headless/HeadlessNetworkInfo.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Corvane::test {

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Client::reset();
    SharedVariables::reset();
    NetworkChecker::attachFrameLoop(loop);
    NetworkChecker::setNetworkInfo(&network);
    loop.addFixedHook([] { Client::StartListning(); });
    Client::onLog.add([this](const std::string& line) { log.push_back(line); });
    Client::onMasterServerConnected.add([this](bool again) { events.push_back(again ? "master+ again" : "master+"); });
    Client::onGameServerConnected.add([this](bool again) { events.push_back(again ? "game+ again" : "game+"); });
    Client::onMasterServerDisConnected.add([this] { events.push_back("master-"); });
    Client::onGameServerDisConnected.add([this] { events.push_back("game-"); });
  }

  void TearDown() override {
    Client::reset();
    SharedVariables::reset();
    ThreadManager::reset();
  }

  void initialize(int masterPort = 30000) {
    Client::Initialize("", "127.0.0.1", masterPort);
    runner.frames(1);  // the availability watch takes its first look
  }

  // Runs frames (a fixed step each) whenever socket work arrives, until `done` holds; the
  // virtual clock moves by 20 ms per wake only. Bounded in real time.
  bool pumpUntil(const std::function<bool()>& done, double realSeconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (ThreadManager::WaitForWork(std::chrono::milliseconds(20))) runner.advance(0.02);
    }
    return true;
  }

  [[nodiscard]] int countLog(const std::string& prefix) const {
    int n = 0;
    for (const auto& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  tp::engine::VirtualClock clock;
  tp::engine::FrameLoop loop{clock};
  tp::engine::VirtualRunner runner{loop, clock};
  tp::engine::HeadlessNetworkInfo network;
  std::vector<std::string> log;
  std::vector<std::string> events;
};

}  // namespace Corvane::test
