/*
 * Assembles a deposit box and its own PaymentManager under one parent, then passes the typed
 * amount from the box to that manager. Unlike the lobby's panel it uses the manager it was given
 * and not the global instance, shows no balance and listens for no updates.
 */
#include "wallet/DepositManager.hpp"

#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/LobbyPanelFrame.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "wallet/PaymentManager.hpp"
#include "wallet/WebViewManager.hpp"

namespace Velmora {

DepositManager& DepositManager::Add(tp::engine::GameObject& parent, tp::engine::Services& services,
                                    const std::string& paymentPageAddress) {
  auto& payments = parent.addChild("DepositPayments").addComponent<PaymentManager>(services, paymentPageAddress);
  DepositManager& box = AddLobbyPanel<DepositManager>(parent, "DepositBox", "Add Cash");
  box.payments = &payments;
  box.depositBox = &box.gameObject();
  box.AmountInput = &LobbyWidgets::AddInputField(*box.Content, "AmountInput", "Enter amount", {800.0f, 120.0f},
                                                 {0.0f, 300.0f}, tp::engine::InputField::ContentType::IntegerNumber, 7);
  // The handler keeps a reference to the box. The button sits under the box's own Content, so the
  // two belong to the same panel.
  LobbyWidgets::AddButton(*box.Content, "DepositBtn", "Add Cash", {500.0f, 120.0f}, {0.0f, 100.0f}).onClick.add([&box] {
    box.OnClickDeposit();
  });
  return box;
}

// Each showing starts again from "0", so an amount left from an earlier opening is not offered
// again.
void DepositManager::OnDisplayed() {
  if (AmountInput) AmountInput->setText("0");
}

void DepositManager::OnClickDeposit() {
  if (payments) payments->Deposit(AmountInput ? AmountInput->text() : "");
}

bool DepositManager::holdsBackKey() const { return WebViewManager::lastWebView() != nullptr; }

}  // namespace Velmora
