/*
 * Builds the service panels on a bare canvas and gives them a recording navigation, so a test can
 * follow where a panel sends the player. Opening a panel through it notes the call, hides every
 * listed panel and displays the target, while the hooks are only noted. The panels exist once the
 * screen has been built, so the screen must be loaded before any of them is opened.
 */
#pragma once
// The player service panels on a screen of their own, driven through a navigation that stands
// in for the lobby's panel switches, against a scripted loopback back end on a virtual clock.

#include "tests/lobby/LobbyTestFixture.hpp"

#include "lobby/LobbyPanel.hpp"
#include "services/EditProfileController.hpp"
#include "services/InboxListController.hpp"
#include "services/InboxViewController.hpp"
#include "services/InfoPageController.hpp"
#include "services/OffersController.hpp"
#include "services/ProfileController.hpp"
#include "services/ReferController.hpp"
#include "services/ServicePanels.hpp"
#include "services/ServicesNavigation.hpp"
#include "services/SettingsController.hpp"
#include "services/SupportCreateController.hpp"
#include "services/SupportListController.hpp"

#include <string>
#include <vector>

namespace Velmora::test {

// One panel up at a time, as the lobby keeps them; every switch and hook is recorded.
class ServiceSwitches : public ServicesNavigation {
 public:
  ServicePanels panels;
  std::vector<std::string> calls;

  // The call is recorded first, so hooks that a panel triggers from Display() come after its own
  // entry. The target is hidden along with the rest, so reopening the current panel also runs
  // Hide() and then Display().
  void show(LobbyPanel* panel, const char* call) {
    calls.emplace_back(call);
    for (LobbyPanel* each : all()) each->Hide();
    panel->Display();
  }
  // A panel left out of this list would stay up behind the next one shown.
  std::vector<LobbyPanel*> all() const {
    return {panels.inboxListController,     panels.inboxViewController, panels.supportListController,
            panels.supportCreateController, panels.profileController,   panels.editProfileController,
            panels.offersController,        panels.referController,     panels.settingsController,
            panels.aboutUsController};
  }
  void LoadInboxList() override { show(panels.inboxListController, "LoadInboxList"); }
  void LoadInboxView() override { show(panels.inboxViewController, "LoadInboxView"); }
  void LoadSupportList() override { show(panels.supportListController, "LoadSupportList"); }
  void LoadSupportCreate() override { show(panels.supportCreateController, "LoadSupportCreate"); }
  void LoadProfile() override { show(panels.profileController, "LoadProfile"); }
  void LoadEditProfile() override { show(panels.editProfileController, "LoadEditProfile"); }
  void LoadOffersTermsConditions() override { calls.emplace_back("LoadOffersTermsConditions"); }
  void ReloadLobby() override { calls.emplace_back("ReloadLobby"); }
  void UpdateInboxBadge() override { calls.emplace_back("UpdateInboxBadge"); }
  void RefreshTopBar() override { calls.emplace_back("RefreshTopBar"); }
};

class ServicesTest : public LobbyTest {
 protected:
  ServicesTest() {
    config.avatars = {"avatar_0", "avatar_1", "avatar_2", "avatar_3"};
    // The callback runs when the screen is built, not here, so the registration has to precede
    // loadScreen().
    tester->registerScreen("ServicesScene", [this](tp::engine::World& w) {
      auto& canvas = w.createObject("Canvas");
      canvas.setTag("canvas");
      canvas.transform().stretchToParent();
      switches.panels = ServicePanels::Build(canvas, canvas, switches, headless.services(), settings);
    });
    startPastVersionCheck();
    LocalPlayer::setUserId("100001");
    LocalPlayer::setAuthToken("token-1");
    tester->loadScreen("ServicesScene");
    // Marks how many requests had been made by the end of the set-up, so that a test's own can be
    // told from them.
    baseline = server.requests().size();
  }

  ServicesSettings settings{.siteAddress = "https://example.test/"};
  ServiceSwitches switches;
};

}  // namespace Velmora::test
