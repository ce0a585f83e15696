#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

class WalletNavigation;

// The wallet panel: the four wallet amounts, and the ways to the deposit, transaction history
// and withdrawal panels. It shows the stored amounts at once and the back end's as soon as a
// fresh user-details fetch brings them (a withdrawal just held, a deposit just credited).
// Thread safety: main thread only.
class WalletController final : public LobbyPanel {
 public:
  explicit WalletController(WalletNavigation& navigation) : navigation_(navigation) {}

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Text> CashBalance;
  tp::engine::Ref<tp::engine::Text> BonusBalance;
  tp::engine::Ref<tp::engine::Text> WinBalance;

  void OnClickTxnHistory();
  void OnClickDeposit();
  void OnClickWithdraw();
  // Shows the profile's amounts (each showing, and after a confirmed deposit).
  void SetData();

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _GetUserDetails();

  WalletNavigation& navigation_;
};

}  // namespace Velmora
