/*
 * Shows the balance and an amount field, and hands the typed text unchecked to
 * PaymentManager::Deposit. While the panel is shown it listens for wallet updates and rewrites the
 * balance on each one; OnDisplayed adds the listener and OnHidden removes it, so the two must stay
 * paired. Without a PaymentManager the panel still shows, but its button does nothing more than
 * play its sound.
 */
#include "wallet/DepositController.hpp"

#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "wallet/PaymentManager.hpp"
#include "wallet/WalletText.hpp"
#include "wallet/WebViewManager.hpp"

namespace Velmora {

void DepositController::Build() {
  BalanceText = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 80.0f}, {0.0f, 600.0f}, 40);
  Amount = &LobbyWidgets::AddInputField(*Content, "Amount", "Enter amount", {800.0f, 120.0f}, {0.0f, 300.0f},
                                        tp::engine::InputField::ContentType::IntegerNumber, 7);
  LobbyWidgets::AddButton(*Content, "DepositBtn", "Add Cash", {500.0f, 120.0f}, {0.0f, 100.0f}).onClick.add([this] {
    OnClickDeposit();
  });
}

void DepositController::OnDisplayed() {
  if (BalanceText) BalanceText->text = WalletText::ProfileBalance();
  if (Amount) Amount->setText("0");
  if (PaymentManager* payments = PaymentManager::instance()) {
    walletListener_ = payments->onWalletUpdated.add([this] {
      if (BalanceText) BalanceText->text = WalletText::ProfileBalance();
    });
  }
}

void DepositController::OnHidden() {
  // An id of 0 stands for no listener, as when no PaymentManager existed at the showing. Resetting
  // it afterwards keeps a second hide from removing it twice.
  if (PaymentManager* payments = PaymentManager::instance(); payments != nullptr && walletListener_ != 0) {
    payments->onWalletUpdated.remove(walletListener_);
  }
  walletListener_ = 0;
}

void DepositController::OnClickDeposit() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
  if (PaymentManager* payments = PaymentManager::instance()) payments->Deposit(Amount ? Amount->text() : "");
}

bool DepositController::holdsBackKey() const { return WebViewManager::lastWebView() != nullptr; }

}  // namespace Velmora
