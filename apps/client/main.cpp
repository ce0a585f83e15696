// tp-client: the client against a back end and a master server: start-up, sign-in, the
// lobby, room lists, the update screen and the table. Headless by default (the player sees the
// flow in the log); with --window true the game is drawn in a desktop window with our
// generated art and sounds; with --autoplay true it plays one deal by itself through its own
// screens and prints its result. SIGINT or SIGTERM quits cleanly (the profile is saved).

#include "apps/client/AutoPlayer.hpp"
#include "apps/client/ClientSettings.hpp"
#include "apps/client/FrameReport.hpp"

#include "app/StartupScreen.hpp"
#include "lobby/LobbyScreens.hpp"
#include "rummy/table/GameScene.hpp"
#include "services/MainScenePanels.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/SharedVariables.hpp"
#include "art/GameArt.hpp"
#include "art/SoundBank.hpp"
#include "common/log/Logging.hpp"
#include "engine/core/RunLoop.hpp"
#include "engine/core/SteadyClock.hpp"
#include "engine/input/KeyInput.hpp"
#include "engine/input/PointerInput.hpp"
#include "engine/render/FontLibrary.hpp"
#include "engine/render/SoftwareRenderer.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/desktop/DesktopServices.hpp"
#include "engine/services/desktop/DesktopWindow.hpp"
#include "engine/services/desktop/WindowRenderer.hpp"
#include "engine/services/OrientationService.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "engine/services/system/SystemServices.hpp"
#include "engine/services/system/UserDataFolder.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iostream>

namespace Velmora::apps {
namespace {

std::atomic<bool> stopSignal{false};

extern "C" void onStopSignal(int) { stopSignal.store(true); }

std::atomic<bool> dumpSignal{false};
extern "C" void onDumpSignal(int) { dumpSignal.store(true); }

// SIGUSR1: the active object tree with each object's box on the screen, for a person looking
// at a window that shows something unexpected.
void dumpTree(const tp::engine::GameObject& object, int depth) {
  if (!object.activeInHierarchy()) return;
  const tp::engine::Rect box = object.transform().worldRect();
  spdlog::info("tree :: {:>{}}{} [{:.0f},{:.0f} {:.0f}x{:.0f}] {} components", "", depth * 2, object.name(), box.x,
               box.y, box.width, box.height, object.componentCount());
  for (std::size_t i = 0; i < object.childCount(); ++i) dumpTree(object.child(i), depth + 1);
}

// What a window adds to the program: the window, its renderer and the art it draws.
struct WindowParts {
  tp::engine::DesktopWindow window;
  tp::engine::FontLibrary fonts;
  tp::art::GameArt art{fonts};
  tp::engine::SoftwareRenderer renderer;
  tp::engine::WindowRenderer presenter{window, renderer};

  WindowParts(const tp::engine::DesktopWindow::Options& options, const std::string& fontFolder)
      : window(options), fonts(fontFolder), renderer(fonts, &art, window.pixelWidth(), window.pixelHeight()) {}
};

std::vector<std::uint8_t> synthesisedClip(std::string_view clipName) {
  auto samples = tp::art::SoundBank::synthesise(clipName);
  return samples ? tp::art::SoundBank::toWav(*samples) : std::vector<std::uint8_t>{};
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
  if (autoplayPlayers < 2 || autoplayPlayers > 6) return "autoplayPlayers: must be 2 to 6";
  if (autoplayDeals < 1 || autoplayDeals > 100) return "autoplayDeals: must be 1 to 100";
  if (autoplaySeconds <= 0) return "autoplaySeconds: must be above 0";
  if (windowWidth < 200 || windowWidth > 8192) return "windowWidth: must be 200 to 8192";
  if (windowHeight < 200 || windowHeight > 8192) return "windowHeight: must be 200 to 8192";
  if (!paymentPageAddress.empty() && paymentPageAddress.back() != '?')
    return "paymentPageAddress: '" + paymentPageAddress + "' must end with '?'";
  return {};
}

int run(int argc, char** argv) {
  const auto programStart = FrameReport::Clock::now();
  auto outcome = tp::settings::load<ClientSettings>("tp-client", "Tavrel Paplu client", argc, argv);
  if (!outcome.settings) {
    (outcome.exitCode == 0 ? std::cout : std::cerr) << outcome.message << "\n";
    return outcome.exitCode;
  }
  const ClientSettings& settings = *outcome.settings;
  const auto logLevel = *tp::log::parseLevel(settings.logLevel);
  tp::log::init("tp-client", logLevel);
  // The networking layer's line for every frame sent and received (pings included) is for
  // debugging: below that level it would flood the log with several lines a second at a table.
  Corvane::NetLog::setDataLinesEnabled(logLevel <= spdlog::level::debug);
  Corvane::SharedVariables::setMaxSendQueueBytes(static_cast<std::size_t>(settings.maxSendQueueBytes));
  if (settings.tls) {
    Corvane::TlsSettings tls;
    tls.enabled = true;
    tls.caFile = settings.tlsCaFile;
    tls.hostName = settings.tlsHostName;
    Corvane::SharedVariables::setClientTls(tls);
  }

  tp::engine::SteadyClock clock;
  const std::string dataFolder =
      settings.dataFolder.empty() ? tp::engine::userDataFolder("tavrel-paplu") : settings.dataFolder;
  std::unique_ptr<WindowParts> window;
  if (settings.window) {
    try {
      tp::engine::DesktopWindow::Options options;
      options.width = settings.windowWidth;
      options.height = settings.windowHeight;
      options.softwareRenderer = settings.softwareRenderer;
      window = std::make_unique<WindowParts>(options, settings.fontFolder);
    } catch (const std::exception& e) {
      spdlog::critical("cannot open the game window: {}", e.what());
      return 1;
    }
  }
  std::unique_ptr<tp::engine::SystemServices> systemServices;
  std::unique_ptr<tp::engine::DesktopServices> desktopServices;
  try {
    const auto now = tp::engine::ServicesFrameHook::timeSource(clock);
    if (window) {
      desktopServices = std::make_unique<tp::engine::DesktopServices>(now, dataFolder, synthesisedClip);
    } else {
      systemServices = std::make_unique<tp::engine::SystemServices>(now, dataFolder);
    }
  } catch (const std::exception& e) {
    spdlog::critical("cannot open the profile store in {}: {}", dataFolder, e.what());
    return 1;
  }
  tp::engine::Services& services = window ? desktopServices->services() : systemServices->services();
  AutoPlayer::Outcome autoplayOutcome;
  double ranSeconds = 0;
  {
    const float uiScale = window ? window->window.uiScale() : 1.0f;
    const tp::engine::Vec2 screen = window
                                        ? tp::engine::Vec2{static_cast<float>(window->window.pixelWidth()) / uiScale,
                                                           static_cast<float>(window->window.pixelHeight()) / uiScale}
                                        : tp::engine::Vec2{1080.0f, 1920.0f};
    tp::engine::World world(clock, screen);
    tp::engine::PointerInput pointer(world);
    tp::engine::KeyInput keys(world);
    if (window) {
      world.setRenderer(&window->presenter);
      world.loop().addFrameHook([&] {
        window->window.pumpEvents(world, pointer, keys);
        desktopServices->poll();
      });
    }
    world.application().setVersion(settings.version);
    world.application().setPersistentDataPath(dataFolder);
    tp::engine::ServicesFrameHook frameHook(world.loop(), services);
    // The table is laid out landscape, the other screens portrait: the screen turns with the
    // orientation the app asks for, as a phone's does, and a window turns with it.
    bool landscape = false;
    world.loop().addFrameHook([&world, &services, &window, &landscape] {
      const tp::engine::ScreenOrientation shown = services.orientation().currentOrientation();
      const bool wanted = shown == tp::engine::ScreenOrientation::LandscapeLeft ||
                          shown == tp::engine::ScreenOrientation::LandscapeRight;
      if (wanted == landscape) return;
      landscape = wanted;
      if (window) {
        window->window.setLandscape(wanted);
      } else {
        const tp::engine::Vec2 size = world.screenSize();
        world.setScreenSize({size.y, size.x});
      }
    });
    world.screens().onScreenLoaded.add([](const std::string& name) { spdlog::info("Screen :: {}", name); });
    const std::string backend =
        settings.backendAddress.back() == '/' ? settings.backendAddress : settings.backendAddress + "/";
    MainSceneConfig lobby;
    lobby.howToPlayUrl =
        settings.howToPlayVideo.empty() ? backend + "downloads/how-to-play.mp4" : settings.howToPlayVideo;
    lobby.panels.push_back(MainScenePanels(
        services,
        WalletSettings{
            .paymentPageAddress = settings.paymentPageAddress.empty() ? backend + "pay?" : settings.paymentPageAddress,
            .supportChatLink = settings.supportChatLink},
        ServicesSettings{.siteAddress = settings.siteAddress.empty() ? backend : settings.siteAddress}));
    LobbyScreens::Register(world, services, std::move(lobby));
    Rummy::GameScene::Register(world, services);
    if (settings.autoplay) {
      AutoPlayer::Add(world, {.maxPlayers = settings.autoplayPlayers, .deals = settings.autoplayDeals}, autoplayOutcome,
                      pointer, keys);
    }

    StartupConfig config;
    config.backendAddress = settings.backendAddress;
    config.isPlayStoreBuild = settings.isPlayStoreBuild;
    config.ignoreAPI = settings.ignoreAPI;
    config.useLocalBundle = settings.useLocalBundle;
    config.useLocalIP = settings.useLocalIP;
    config.masterServerIp = settings.masterServerIp;
    config.masterServerPort = settings.masterServerPort;
    // The avatars a profile chooses from (as many as the back end offers), drawn by our art.
    for (int avatar = 0; avatar < 16; ++avatar) config.avatars.push_back("avatar_" + std::to_string(avatar));
    // The games this build carries, by the back end's names, with their tile and icon pictures.
    for (const char* game : {"rummy_points", "rummy_pool", "rummy_deals"}) {
      GameData data;
      data.hiddenName = game;
      data.squareIcon = std::string(game) + "_square";
      data.roundIcon = std::string(game) + "_round";
      config.games.push_back(data);
    }
    StartupScreen::Register(world, services, config);
    world.screens().load(StartupScreen::kName);

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGUSR1, onDumpSignal);
    std::unique_ptr<FrameReport> frames;
    if (!settings.frameReport.empty()) {
      FrameReport::Caches caches;
      if (window) caches = {.renderer = &window->renderer, .fonts = &window->fonts};
      frames = std::make_unique<FrameReport>(
          settings.frameReport, programStart, [&autoplayOutcome] { return autoplayOutcome.dealsPlayed; }, caches);
      world.loop().addFrameHook([&frames] { frames->frameStarted(); });
    }
    tp::engine::RunLoop loop(world.loop());
    auto& app = world.application();
    loop.run([&] {
      if (frames) frames->frameEnded(world);
      if (dumpSignal.exchange(false)) {
        for (std::size_t i = 0; i < world.rootCount(); ++i) dumpTree(world.root(i), 0);
      }
      const double ran = world.time().unscaledTime;
      const bool timeUp = (settings.quitAfterSeconds > 0 && ran >= settings.quitAfterSeconds) ||
                          (settings.autoplay && ran >= settings.autoplaySeconds);
      if ((stopSignal.load() || timeUp) && !app.quitRequested()) app.quit();
      return !app.quitRequested();
    });
    spdlog::info("tp-client :: quitting");
    ranSeconds = world.time().unscaledTime;
    world.setRenderer(nullptr);
  }
  if (settings.autoplay) {
    // Out of time, or stopped on the way (no back end, an update to install, Ctrl-C).
    if (autoplayOutcome.line.empty()) {
      std::cout << "result: unfinished (no result after " << static_cast<int>(ranSeconds) << " s; see the log)\n";
    }
    return autoplayOutcome.exitCode;
  }
  return 0;
}

}  // namespace Velmora::apps

int main(int argc, char** argv) { return Velmora::apps::run(argc, argv); }
