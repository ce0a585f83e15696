/*
 * Takes an amount from the player, sends it as a withdrawal request and shows the outcome in a
 * dialog. Build() wires the buttons to their handlers; OnClickWithdraw() checks the input through
 * ReadAmount() and starts the _CreateWithdrawal() coroutine. The key and amount of an unanswered
 * request stay in the controller between runs, so that a repeat can reuse them.
 */
#include "wallet/WithdrawController.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "app/ValueExtensions.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/services/Services.hpp"
#include "engine/services/UrlOpener.hpp"
#include "engine/ui/Button.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "wallet/WalletNavigation.hpp"
#include "wallet/WalletText.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <exception>
#include <random>

namespace Velmora {
namespace {

// 32 random hex digits naming one withdrawal request for the back end.
std::string newRequestKey() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string key;
  // The mask keeps the low four bits, so the index stays within 0 to 15: 0x2B gives 11, the digit
  // "b".
  for (int i = 0; i < 32; ++i) key += kHex[random() & 0x0F];
  return key;
}

}  // namespace

void WithdrawController::Build() {
  BalanceText = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 80.0f}, {0.0f, 650.0f}, 40);
  AmountText = &LobbyWidgets::AddInputField(*Content, "AmountText", "Enter amount", {800.0f, 120.0f}, {0.0f, 420.0f},
                                            tp::engine::InputField::ContentType::DecimalNumber, 10);
  LobbyWidgets::AddButton(*Content, "WithdrawBtn", "Withdraw", {500.0f, 120.0f}, {0.0f, 240.0f}).onClick.add([this] {
    OnClickWithdraw();
  });
  LobbyWidgets::AddButton(*Content, "UpdateAccountBtn", "Update Bank Details", {700.0f, 110.0f}, {0.0f, 80.0f})
      .onClick.add([this] { OnClickUpdateAccount(); });
  LobbyWidgets::AddButton(*Content, "WhatsappBtn", "Chat with Support", {700.0f, 110.0f}, {0.0f, -60.0f})
      .onClick.add([this] { ShareWhatsapp(); });
}

void WithdrawController::OnDisplayed() {
  // Runs on display, so the balance is read afresh and an amount typed earlier does not linger.
  if (BalanceText) BalanceText->text = WalletText::ProfileBalance();
  if (AmountText) AmountText->setText("");
}

double WithdrawController::ReadAmount(std::string_view text) {
  try {
    const double amount = ValueExtensions::ToDouble(text);
    // Infinity and NaN are refused along with zero and negatives: "12.5" gives 12.5, "-3" gives 0.
    return std::isfinite(amount) && amount > 0 ? amount : 0.0;
  } catch (const std::exception&) {
    return 0.0;  // not a number: refused like 0
  }
}

void WithdrawController::OnClickWithdraw() {
  const double amount = ReadAmount(AmountText ? AmountText->text() : "");
  if (amount <= 0) {
    GeneralFX::instance()->ShowDialog(kInvalidAmount);
    return;
  }
  StartCoroutine(_CreateWithdrawal(amount));
}

tp::engine::Routine WithdrawController::_CreateWithdrawal(double amount) {
  // If 500 times out under one key, asking for 500 again reuses that key. Asking for 200 instead
  // makes a new one and forgets the old, so a later 500 starts fresh too. Exact comparison works
  // because the same text parses to the same double.
  const std::string key = amount == unansweredAmount_ && !unansweredKey_.empty() ? unansweredKey_ : newRequestKey();
  // Cleared before the wait, so that only the no-answer branch below can put a key back.
  unansweredKey_.clear();
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      "Create Withdrawal",
      [amount, key](APIManager& api, const std::string& id) { api.CreateWithdrawal("", amount, id, key); }, result);
  co_await call;
  if (!result.ok) {
    // Any other error is an answer from the back end, so its key is dropped and the next attempt
    // counts as a new request.
    if (result.error == APIManager::kRequestError || result.error == APIManager::kNoInternetError) {
      unansweredKey_ = key;  // it may have been saved: the same request again must not hold twice
      unansweredAmount_ = amount;
    }
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  // The callback captures the navigation object itself rather than this, so it depends on neither
  // the panel nor the finished coroutine. The navigation must still exist when the callback runs.
  WalletNavigation& navigation = navigation_;
  GeneralFX::instance()->ShowDialog(kRequestSaved, [&navigation] { navigation.LoadWallet(); });
}

void WithdrawController::OnClickUpdateAccount() {
  GeneralFX::instance()->PlayButtonSound();
  navigation_.LoadAccount();
}

void WithdrawController::ShareWhatsapp() {
  GeneralFX::instance()->PlayButtonSound();
  if (services_.urlOpener().openUrl(supportChatLink_)) return;
  spdlog::warn("Could not open the support chat");
  GeneralFX::instance()->ShowDialog(kChatNotOpened);  // rather than a button that seems to do nothing
}

}  // namespace Velmora
