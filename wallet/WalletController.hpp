#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

class WalletNavigation;

// The wallet panel: the four wallet amounts of the profile, and the ways to the deposit,
// transaction history and withdrawal panels.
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
  void OnDisplayed() override { SetData(); }

 private:
  WalletNavigation& navigation_;
};

}  // namespace Velmora
