/*
 * Builds the wallet panel's amount labels and buttons, and refreshes the amounts from LocalPlayer.
 * On display it writes the stored values, then starts a coroutine that fetches the user details
 * and writes the labels again. The buttons play a sound and hand over to WalletNavigation, which
 * opens the other panels.
 */
#include "wallet/WalletController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "session/LocalPlayer.hpp"
#include "wallet/WalletNavigation.hpp"

namespace Velmora {
namespace {

void buttonSound() {
  if (GeneralFX* fx = GeneralFX::instance()) fx->PlayButtonSound();
}

}  // namespace

// Content must exist before this runs. The labels that change are kept in members for SetData,
// while the titles are written once here. The button handlers capture this, so the panel has to
// outlive its buttons.
void WalletController::Build() {
  using LobbyWidgets::AddLabel;
  AddLabel(*Content, "BalanceTitle", "Total Balance", {900.0f, 60.0f}, {0.0f, 700.0f});
  Balance = &AddLabel(*Content, "Balance", "", {900.0f, 90.0f}, {0.0f, 620.0f}, 56);
  AddLabel(*Content, "CashTitle", "Deposit", {300.0f, 60.0f}, {-320.0f, 460.0f});
  CashBalance = &AddLabel(*Content, "CashBalance", "", {300.0f, 70.0f}, {-320.0f, 390.0f});
  AddLabel(*Content, "BonusTitle", "Bonus", {300.0f, 60.0f}, {0.0f, 460.0f});
  BonusBalance = &AddLabel(*Content, "BonusBalance", "", {300.0f, 70.0f}, {0.0f, 390.0f});
  AddLabel(*Content, "WinTitle", "Winnings", {300.0f, 60.0f}, {320.0f, 460.0f});
  WinBalance = &AddLabel(*Content, "WinBalance", "", {300.0f, 70.0f}, {320.0f, 390.0f});
  LobbyWidgets::AddButton(*Content, "DepositBtn", "Add Cash", {460.0f, 120.0f}, {-250.0f, 180.0f}).onClick.add([this] {
    OnClickDeposit();
  });
  LobbyWidgets::AddButton(*Content, "WithdrawBtn", "Withdraw", {460.0f, 120.0f}, {250.0f, 180.0f}).onClick.add([this] {
    OnClickWithdraw();
  });
  LobbyWidgets::AddButton(*Content, "TxnHistoryBtn", "Transaction History", {960.0f, 120.0f}, {0.0f, 20.0f})
      .onClick.add([this] { OnClickTxnHistory(); });
}

void WalletController::OnDisplayed() {
  // The stored amounts go up before the fetch starts, so the labels are not blank during the wait.
  SetData();
  StartCoroutine(_GetUserDetails());
}

tp::engine::Routine WalletController::_GetUserDetails() {
  // The result lives in the coroutine's frame, so it is still there for the call to fill in while
  // this routine is suspended.
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      "Get User Details", [](APIManager& api, const std::string& id) { api.GetUserDetails(id); }, result,
      BackendLoading::Showing("Fetching User Details"));
  co_await call;
  // A failed fetch shows the error and leaves the amounts already on the labels.
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  SetData();
}

void WalletController::SetData() {
  // Each label is checked on its own, so calling this before Build does nothing. The amounts are
  // shortened for display by ToKMBTFormat, so label text should not be read back as a value.
  if (Balance) Balance->text = ValueExtensions::ToKMBTFormat(LocalPlayer::balance());
  if (CashBalance) CashBalance->text = ValueExtensions::ToKMBTFormat(LocalPlayer::cash());
  if (BonusBalance) BonusBalance->text = ValueExtensions::ToKMBTFormat(LocalPlayer::bonus());
  if (WinBalance) WinBalance->text = ValueExtensions::ToKMBTFormat(LocalPlayer::win());
}

void WalletController::OnClickTxnHistory() {
  buttonSound();
  navigation_.LoadTxnHistory();
}

void WalletController::OnClickDeposit() {
  buttonSound();
  navigation_.LoadDeposit();
}

void WalletController::OnClickWithdraw() {
  buttonSound();
  navigation_.LoadWithdraw();
}

}  // namespace Velmora
