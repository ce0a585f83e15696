// tp-client: the client's application frame against a back end. Until the lobby screens
// exist, "LoginScene", "MainScene" and "UpdateScene" are placeholders that only name
// themselves in the log; the start-up flow, the version check and its dialogs are real.
// Without a display the player sees the flow in the log; SIGINT or SIGTERM quits cleanly
// (the profile is saved).

#include "apps/client/ClientSettings.hpp"

#include "app/StartupScreen.hpp"
#include "net/shared/SharedVariables.hpp"
#include "common/log/Logging.hpp"
#include "engine/core/RunLoop.hpp"
#include "engine/core/SteadyClock.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "engine/services/system/SystemServices.hpp"
#include "engine/services/system/UserDataFolder.hpp"
#include "engine/ui/Text.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>

namespace Velmora::apps {
namespace {

std::atomic<bool> stopSignal{false};

extern "C" void onStopSignal(int) { stopSignal.store(true); }

void registerPlaceholder(tp::engine::World& world, const char* name) {
  world.screens().registerScreen(name, [name](tp::engine::World& w) {
    auto& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    canvas.addChild("Title").addComponent<tp::engine::Text>(std::string("Placeholder screen: ") + name);
  });
}

}  // namespace

std::string ClientSettings::validate() const {
  if (backendAddress.rfind("http://", 0) != 0 && backendAddress.rfind("https://", 0) != 0) {
    return "backendAddress: '" + backendAddress + "' must start with http:// or https://";
  }
  if (masterServerPort < 1 || masterServerPort > 65535) {
    return "masterServerPort: " + std::to_string(masterServerPort) + " is not a port number (1 to 65535)";
  }
  if (quitAfterSeconds < 0) return "quitAfterSeconds: must not be negative";
  if (version.empty()) return "version: must not be empty";
  if (!tp::log::parseLevel(logLevel)) return "logLevel: '" + logLevel + "' is not a log level";
  if (static_cast<std::size_t>(std::max(0, maxSendQueueBytes)) < Corvane::SharedVariables::maxFrameLength() + 4)
    return "maxSendQueueBytes: must be at least " + std::to_string(Corvane::SharedVariables::maxFrameLength() + 4) +
           " (the largest frame)";
  return {};
}

int run(int argc, char** argv) {
  auto outcome = tp::settings::load<ClientSettings>("tp-client", "Tavrel Paplu client", argc, argv);
  if (!outcome.settings) {
    (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << "\n";
    return outcome.exitCode;
  }
  const ClientSettings& settings = *outcome.settings;
  tp::log::init("tp-client", *tp::log::parseLevel(settings.logLevel));
  Corvane::SharedVariables::setMaxSendQueueBytes(static_cast<std::size_t>(settings.maxSendQueueBytes));

  tp::engine::SteadyClock clock;
  const std::string dataFolder =
      settings.dataFolder.empty() ? tp::engine::userDataFolder("tavrel-paplu") : settings.dataFolder;
  std::unique_ptr<tp::engine::SystemServices> services;
  try {
    services =
        std::make_unique<tp::engine::SystemServices>(tp::engine::ServicesFrameHook::timeSource(clock), dataFolder);
  } catch (const std::exception& e) {
    spdlog::critical("cannot open the profile store in {}: {}", dataFolder, e.what());
    return 1;
  }
  {
    tp::engine::World world(clock);
    world.application().setVersion(settings.version);
    world.application().setPersistentDataPath(dataFolder);
    tp::engine::ServicesFrameHook frameHook(world.loop(), services->services());
    world.screens().onScreenLoaded.add([](const std::string& name) { spdlog::info("Screen :: {}", name); });
    for (const char* name : {"LoginScene", "MainScene", "UpdateScene"}) registerPlaceholder(world, name);

    StartupConfig config;
    config.backendAddress = settings.backendAddress;
    config.isPlayStoreBuild = settings.isPlayStoreBuild;
    config.ignoreAPI = settings.ignoreAPI;
    config.useLocalBundle = settings.useLocalBundle;
    config.useLocalIP = settings.useLocalIP;
    config.masterServerIp = settings.masterServerIp;
    config.masterServerPort = settings.masterServerPort;
    StartupScreen::Register(world, services->services(), config);
    world.screens().load(StartupScreen::kName);

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    tp::engine::RunLoop loop(world.loop());
    auto& app = world.application();
    loop.run([&] {
      const bool timeUp = settings.quitAfterSeconds > 0 && world.time().unscaledTime >= settings.quitAfterSeconds;
      if ((stopSignal.load() || timeUp) && !app.quitRequested()) app.quit();
      return !app.quitRequested();
    });
    spdlog::info("tp-client :: quitting");
  }
  return 0;
}

}  // namespace Velmora::apps

int main(int argc, char** argv) { return Velmora::apps::run(argc, argv); }
