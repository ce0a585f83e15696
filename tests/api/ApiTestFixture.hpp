#pragma once
// A back-end client on a virtual clock talking to a scripted loopback HTTP server: the
// fixture shared by the request-frame and endpoint tests.

#include "api/APIManager.hpp"
#include "api/APIManagerHost.hpp"
#include "api/APIStatus.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"
#include "engine/services/headless/HeadlessNetworkInfo.hpp"
#include "engine/services/headless/MemoryKeyValueStore.hpp"
#include "engine/services/system/CurlHttpClient.hpp"
#include "engine/testing/ScreenTester.hpp"
#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/HeldClockWait.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Velmora::test {

// The application controller as the client sees it, recording what the client asked of it.
struct RecordingHost final : APIManagerHost {
  bool ignore = false;
  int forcedLogouts = 0;
  std::string ip = "unset";
  int port = -1;

  [[nodiscard]] bool apiIgnored() const override { return ignore; }
  void ForceLogout() override { ++forcedLogouts; }
  void OnMasterServerAddress(const std::string& newIp, int newPort) override {
    ip = newIp;
    port = newPort;
  }
};

class ApiTest : public ::testing::Test {
 protected:
  explicit ApiTest(std::string backend = {}) {
    APIStatus::reset();
    LocalVariable::reset();
    LocalPlayer::reset();
    LocalPlayer::setStore(&store);
    LocalPlayer::LoadData();
    tester.world().application().setVersion("1.9");
    tester.world().loop().addFrameHook([this] { http.poll(); });
    auto& object = tester.world().createObject("Services");
    object.markPersistent();
    api = &object.addComponent<APIManager>(http, network, host, backend.empty() ? server.url() : backend);
    tester.frames(1);
  }
  ~ApiTest() override {
    LocalPlayer::reset();
    LocalVariable::reset();
    APIStatus::reset();
  }

  void signIn(const std::string& userId = "u-1", const std::string& token = "tok-abc") {
    LocalPlayer::setUserId(userId);
    LocalPlayer::setAuthToken(token);
    LocalPlayer::setIsLoggedIn(true);
  }

  // Runs frames until the status leaves Waiting or `maxSeconds` of real time pass; the virtual
  // clock stands still while a request is in flight.
  Status await(const std::string& id, double maxSeconds = 10.0) {
    (void)tp::test::framesUntil([&] { return APIStatus::GetStatus(id) != Status::Waiting; }, tester, http, maxSeconds);
    return APIStatus::GetStatus(id);
  }
  // Runs frames until the server has received `count` requests.
  bool awaitRequests(std::size_t count, double maxSeconds = 10.0) {
    return tp::test::framesUntil([&] { return server.requests().size() >= count; }, tester, http, maxSeconds);
  }

  tp::test::HttpFixtureServer server;
  tp::engine::ScreenTester tester;
  tp::engine::CurlHttpClient http{[this] { return tester.clock().now(); }};
  tp::engine::HeadlessNetworkInfo network;
  tp::engine::MemoryKeyValueStore store;
  RecordingHost host;
  APIManager* api = nullptr;
};

}  // namespace Velmora::test
