#pragma once
// The start-up screen on a virtual clock with headless services and a scripted loopback
// back end, plus placeholder screens for the places the flow leads to.

#include "api/APIStatus.hpp"
#include "app/GeneralFX.hpp"
#include "app/GeneralManager.hpp"
#include "session/LocalPlayer.hpp"
#include "session/LocalVariable.hpp"
#include "app/StartupScreen.hpp"
#include "app/Vibration.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "engine/testing/ScreenTester.hpp"
#include "engine/ui/Text.hpp"
#include "net/client/Client.hpp"
#include "net/client/CorvaneManager.hpp"
#include "net/client/detail/SocketWorkers.hpp"
#include "net/shared/SharedVariables.hpp"
#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/HeldClockWait.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Velmora::test {

inline constexpr const char* kLatestVersionPath = "/api/Client/Utilities/GetLatestVersion";

inline std::string latestVersionAnswer(const std::string& version) {
  return R"({"status":true,"isValidSession":true,"url":"http://127.0.0.1/app.apk","version":")" + version +
         R"(","serverIp":"127.0.0.2","serverPort":32000,"waitTime":8})";
}

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    resetStatics();
    tester->world().application().setVersion("1.9");
    for (const char* name : {"LoginScene", "MainScene", "UpdateScene", "BridgeScene", "GameScene"}) {
      tester->registerScreen(name, [](tp::engine::World& w) {
        auto& canvas = w.createObject("Canvas");
        canvas.setTag("canvas");
        canvas.transform().stretchToParent();
      });
    }
    config.backendAddress = server.url();
    config.audioClips = {"button", "bg", "Click"};
  }
  ~AppTest() override {
    frameHook.reset();
    tester.reset();  // the world goes before the services it uses
    resetStatics();
  }

  static void resetStatics() {
    APIStatus::reset();
    LocalVariable::reset();
    LocalPlayer::reset();
    Vibration::reset();
    Corvane::Client::reset();
    Corvane::CorvaneManager::reset();
    Corvane::detail::SocketWorkers::drainForTests();
    Corvane::SharedVariables::reset();
  }

  // Registers and opens the start-up screen.
  void start() {
    StartupScreen::Register(tester->world(), headless.services(), config);
    tester->loadScreen(StartupScreen::kName);
    tester->frames(1);  // the controller starts the frame after the screen is built
  }

  // Frames until the back end has answered `requests` requests and the answers are applied.
  bool awaitAnswers(std::size_t requests) {
    const bool answered =
        tp::test::framesUntil([&] { return server.requests().size() >= requests && headless.http.activeCount() == 0; },
                              *tester, headless.http);
    tester->frames(2);
    return answered;
  }

  [[nodiscard]] std::string activeScreen() { return tester->world().screens().activeScreen(); }

  // The open dialogs under the screen's canvas, oldest first.
  std::vector<tp::engine::GameObject*> dialogs() {
    std::vector<tp::engine::GameObject*> found;
    tp::engine::GameObject* canvas = tester->world().find("Canvas");
    if (canvas == nullptr) return found;
    for (std::size_t i = 0; i < canvas->childCount(); ++i) {
      tp::engine::GameObject& child = canvas->child(i);
      if (child.name() == "DialogBox" && !child.destroyPending()) found.push_back(&child);
    }
    return found;
  }
  static std::string textOf(tp::engine::GameObject& dialog, const char* path) {
    tp::engine::GameObject* at = dialog.find(path);
    auto* text = at != nullptr ? at->getComponent<tp::engine::Text>() : nullptr;
    return text != nullptr ? text->text : "<none>";
  }
  static bool shown(tp::engine::GameObject& dialog, const char* path) {
    tp::engine::GameObject* at = dialog.find(path);
    return at != nullptr && at->activeInHierarchy();
  }
  // Taps the centre of a dialog's part as a player would.
  void tapIn(tp::engine::GameObject& dialog, const char* path) {
    tp::engine::GameObject* at = dialog.find(path);
    ASSERT_NE(at, nullptr) << path;
    tester->pointer().click(at->transform().position());
    tester->frames(1);
  }

  tp::test::HttpFixtureServer server;
  std::unique_ptr<tp::engine::ScreenTester> tester = std::make_unique<tp::engine::ScreenTester>();
  tp::engine::HeadlessServices headless{[this] { return tester->clock().now(); }};
  std::unique_ptr<tp::engine::ServicesFrameHook> frameHook =
      std::make_unique<tp::engine::ServicesFrameHook>(tester->world().loop(), headless.services());
  StartupConfig config;
};

}  // namespace Velmora::test
