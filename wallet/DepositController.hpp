#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/core/Event.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

namespace Velmora {

// The lobby's deposit panel: the balance and a whole-rupee amount, handed to the
// PaymentManager. While the payment page is open the panel keeps the back key, so the
// lobby's back does nothing.
// Thread safety: main thread only.
class DepositController final : public LobbyPanel {
 public:
  tp::engine::Ref<tp::engine::Text> BalanceText;
  tp::engine::Ref<tp::engine::InputField> Amount;

  // Button sound, then the deposit of the typed amount.
  void OnClickDeposit();
  [[nodiscard]] bool holdsBackKey() const override;

  // Builds the panel's widgets under its Content.
  void Build();

 protected:
  void OnDisplayed() override;
  void OnHidden() override;

 private:
  tp::engine::Event<>::Id walletListener_ = 0;
};

}  // namespace Velmora
