/*
 * Connects the lobby to its wallet and service panels in both directions. MainScenePanels returns
 * a builder; when it runs for a lobby, it first adds a LobbyNavigation to the panel layer, then
 * builds the two groups of panels with it and stores the resulting controllers in the lobby
 * handler. From then on the handler reaches the panels through those fields, and the panels reach
 * the handler through the navigation's forwarding calls.
 */
#include "services/MainScenePanels.hpp"

#include "app/GeneralManager.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/GameObject.hpp"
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
#include "wallet/AccountController.hpp"
#include "wallet/DepositController.hpp"
#include "wallet/TxnHistoryController.hpp"
#include "wallet/WalletController.hpp"
#include "wallet/WalletNavigation.hpp"
#include "wallet/WalletPanels.hpp"
#include "wallet/WithdrawController.hpp"

namespace Velmora {
namespace {

// The lobby's switches as the wallet and service panels ask for them; lives on the lobby's
// panel layer, so it goes with the lobby.
class LobbyNavigation final : public tp::engine::Component, public WalletNavigation, public ServicesNavigation {
 public:
  // Keeps a reference, so the handler has to outlive this component.
  explicit LobbyNavigation(MainSceneUiHandler& ui) : ui_(ui) {}

  void LoadWallet() override { ui_.LoadWallet(); }
  void LoadDeposit() override { ui_.LoadDeposit(); }
  void LoadTxnHistory() override { ui_.LoadTxnHistory(); }
  void LoadWithdraw() override { ui_.LoadWithdraw(); }
  void LoadAccount() override { ui_.LoadAccount(); }
  // Gives null while no room has been loaded. The pointer leads to what the handler holds, so
  // callers should ask again rather than keep it.
  [[nodiscard]] const APIClasses::GetGameDetails_Game* lastLoadedRoom() const override {
    return ui_.lastLoadedRoom ? &*ui_.lastLoadedRoom : nullptr;
  }

  void LoadInboxList() override { ui_.LoadInboxList(); }
  void LoadInboxView() override { ui_.LoadInboxView(); }
  void LoadSupportList() override { ui_.LoadSupportList(); }
  void LoadSupportCreate() override { ui_.LoadSupportCreate(); }
  void LoadProfile() override { ui_.LoadProfile(); }
  void LoadEditProfile() override { ui_.LoadEditProfile(); }
  void LoadOffersTermsConditions() override { ui_.LoadOffersTermsConditions(); }
  // Unlike the other switches this one goes to GeneralManager, because it loads the main scene
  // anew instead of changing a panel within it. Without a manager it does nothing.
  void ReloadLobby() override {
    if (GeneralManager* manager = GeneralManager::instance()) manager->LoadMainScene();
  }
  void UpdateInboxBadge() override { ui_.UpdateInboxBadge(); }
  void RefreshTopBar() override { ui_.RefreshTopBar(); }

 private:
  MainSceneUiHandler& ui_;
};

}  // namespace

MainScenePanelBuilder MainScenePanels(tp::engine::Services& services, WalletSettings wallet,
                                      ServicesSettings settings) {
  // The settings are moved into the closure and so outlast this call, while the services are held
  // only by reference. The closure is not mutable, so each run starts from the same settings.
  return [&services, wallet = std::move(wallet), settings = std::move(settings)](
             MainSceneUiHandler& ui, tp::engine::GameObject& panels, tp::engine::GameObject& overlays) {
    // Has to exist before the panels, which are handed it as they are built. One object serves
    // both groups: the wallet side uses it as WalletNavigation, the service side as
    // ServicesNavigation.
    auto& navigation = panels.addComponent<LobbyNavigation>(ui);
    const WalletPanels money = WalletPanels::Build(panels, navigation, services, wallet);
    // The struct returned by Build is local to this run, so a controller not copied into the
    // handler here cannot be reached through the handler's fields.
    ui.walletController = money.walletController;
    ui.depositController = money.depositController;
    ui.withdrawController = money.withdrawController;
    ui.accountController = money.accountController;
    ui.txnHistoryController = money.txnHistoryController;

    const ServicePanels player = ServicePanels::Build(panels, overlays, navigation, services, settings);
    ui.inboxListController = player.inboxListController;
    ui.inboxViewController = player.inboxViewController;
    ui.supportListController = player.supportListController;
    ui.supportCreateController = player.supportCreateController;
    ui.profileController = player.profileController;
    ui.editProfileController = player.editProfileController;
    ui.offersController = player.offersController;
    ui.offersTermsConditionsController = player.offersTermsConditionsController;
    ui.referController = player.referController;
    ui.settingsController = player.settingsController;
    // The about, privacy, terms and offers' terms controllers are all aliases of
    // InfoPageController, so the compiler would not notice two of these pages being swapped.
    ui.aboutUsController = player.aboutUsController;
    ui.privacyPolicyController = player.privacyPolicyController;
    ui.termsConditionsController = player.termsConditionsController;
  };
}

}  // namespace Velmora
