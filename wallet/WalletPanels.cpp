/*
 * Assembles the wallet under one parent object. The payment component goes on a child of its own,
 * then each of the five panels is created through AddLobbyPanel and filled at once by its own
 * Build(). The returned struct only collects pointers to these objects, so copying it copies no
 * panel.
 */
#include "wallet/WalletPanels.hpp"

#include "engine/scene/GameObject.hpp"
#include "lobby/LobbyPanelFrame.hpp"
#include "wallet/AccountController.hpp"
#include "wallet/DepositController.hpp"
#include "wallet/PaymentManager.hpp"
#include "wallet/TxnHistoryController.hpp"
#include "wallet/WalletController.hpp"
#include "wallet/WithdrawController.hpp"

namespace Velmora {

WalletPanels WalletPanels::Build(tp::engine::GameObject& parent, WalletNavigation& navigation,
                                 tp::engine::Services& services, const WalletSettings& settings) {
  WalletPanels panels;
  panels.paymentManager =
      &parent.addChild("PaymentManager").addComponent<PaymentManager>(services, settings.paymentPageAddress);
  panels.walletController = &AddLobbyPanel<WalletController>(parent, "Wallet", "Wallet", navigation);
  panels.walletController->Build();
  panels.depositController = &AddLobbyPanel<DepositController>(parent, "Deposit", "Add Cash");
  panels.depositController->Build();
  // WithdrawController keeps navigation and services as references, so both must outlive the
  // panel. The chat link is stored in the controller as its own string, so settings need not live
  // on for it.
  panels.withdrawController = &AddLobbyPanel<WithdrawController>(parent, "Withdraw", "Withdraw", navigation, services,
                                                                 settings.supportChatLink);
  panels.withdrawController->Build();
  panels.accountController = &AddLobbyPanel<AccountController>(parent, "Account", "Bank Details", navigation, services);
  panels.accountController->Build();
  panels.txnHistoryController = &AddLobbyPanel<TxnHistoryController>(parent, "TxnHistory", "History", navigation);
  panels.txnHistoryController->Build();
  return panels;
}

}  // namespace Velmora
