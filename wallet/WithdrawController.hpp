#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <string_view>

namespace tp::engine {
class Services;
}

namespace Velmora {

class WalletNavigation;

// The withdrawal panel: an amount sent as a withdrawal request (the back end checks it against
// the withdrawable balance and holds it), the way to the bank details, and the support chat.
// A request whose answer was lost (no connection, time-out) is sent again with the same
// idempotency key when the player asks for the same amount again, so the back end answers the
// first request instead of holding the amount twice; any answer read, or another amount, gets
// a fresh key.
// Thread safety: main thread only.
class WithdrawController final : public LobbyPanel {
 public:
  static constexpr const char* kInvalidAmount = "Invalid Amount Entered.";
  static constexpr const char* kRequestSaved = "Request saved successfully.";
  static constexpr const char* kChatNotOpened = "Could not open the support chat.\nPlease try again later.";

  WithdrawController(WalletNavigation& navigation, tp::engine::Services& services, std::string supportChatLink)
      : navigation_(navigation), services_(services), supportChatLink_(std::move(supportChatLink)) {}

  tp::engine::Ref<tp::engine::Text> BalanceText;
  tp::engine::Ref<tp::engine::InputField> AmountText;

  void OnClickWithdraw();
  void OnClickUpdateAccount();
  void ShareWhatsapp();
  // The typed amount, or 0 when it is not a number above 0.
  [[nodiscard]] static double ReadAmount(std::string_view text);

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _CreateWithdrawal(double amount);

  WalletNavigation& navigation_;
  tp::engine::Services& services_;
  std::string supportChatLink_;
  // The request whose answer never came, if any.
  std::string unansweredKey_;
  double unansweredAmount_ = 0;
};

}  // namespace Velmora
