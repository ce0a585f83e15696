/*
 * Registers a builder that creates the version label and the persistent root object, then fills
 * the root's components from the configuration. The label comes first because the manager is given
 * its address, and the manager comes before the back-end client, which takes it as an argument.
 */
#include "app/StartupScreen.hpp"

#include "api/APIManager.hpp"
#include "app/AntiCheatManager.hpp"
#include "app/GeneralFX.hpp"
#include "app/GeneralManager.hpp"
#include "engine/scene/World.hpp"
#include "engine/services/Services.hpp"
#include "engine/ui/Text.hpp"
#include "net/client/CorvaneManager.hpp"

namespace Velmora {

void StartupScreen::Register(tp::engine::World& world, tp::engine::Services& services, StartupConfig config) {
  // The builder runs after Register has returned, so it keeps its own copy of config, while
  // services is held by reference.
  world.screens().registerScreen(kName, [&services, config](tp::engine::World& w) {
    auto& canvas = w.createObject("Canvas");
    canvas.setTag("canvas");
    canvas.transform().stretchToParent();
    auto& label = canvas.addChild("VersionText");
    label.transform().anchorMin = {0.0f, 0.0f};
    // Equal anchors give the label a fixed size of 400 by 60 at one corner, however large the
    // canvas is.
    label.transform().anchorMax = {0.0f, 0.0f};
    label.transform().pivot = {0.0f, 0.0f};
    label.transform().sizeDelta = {400.0f, 60.0f};
    auto& versionText = label.addComponent<tp::engine::Text>();
    versionText.raycastTarget = false;

    auto& root = w.createObject("GeneralManager");
    auto& manager = root.addComponent<GeneralManager>(services);
    manager.ignoreAPI = config.ignoreAPI;
    manager.useLocalBundle = config.useLocalBundle;
    manager.isPlayStoreBuild = config.isPlayStoreBuild;
    manager.useLocalIP = config.useLocalIP;
    manager.ip = config.masterServerIp;
    manager.port = config.masterServerPort;
    manager.VersionText = &versionText;
    manager.ticketRenewal = &root.addComponent<SeatTicketRenewal>();

    auto& fx = root.addComponent<GeneralFX>(services);
    fx.audioClips = config.audioClips;
    fx.Avatars = config.avatars;
    fx.Games = config.games;

    // The manager implements APIManagerHost, the interface behind apiIgnored, ForceLogout and
    // OnMasterServerAddress.
    root.addComponent<APIManager>(services.http(), services.network(), manager, config.backendAddress);
    root.addComponent<AntiCheatManager>(services.tamperReports());

    // The networking driver in client mode: received frames reach the listeners from here.
    auto& corvane = root.addComponent<Corvane::CorvaneManager>();
    corvane.TYPE = Corvane::BuildType::isClient;
    // Set separately from manager.ip and manager.port, so a later change to those does not reach
    // these fields by itself.
    corvane.IP = config.masterServerIp;
    corvane.PORT = config.masterServerPort;
    corvane.network = &services.network();
  });
}

}  // namespace Velmora
