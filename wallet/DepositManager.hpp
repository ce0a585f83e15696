#pragma once

#include "lobby/LobbyPanel.hpp"

#include "engine/scene/Ref.hpp"
#include "engine/ui/InputField.hpp"

#include <string>

namespace tp::engine {
class GameObject;
class Services;
}  // namespace tp::engine

namespace Velmora {

class PaymentManager;

// A table's deposit box: a whole-rupee amount handed to its PaymentManager, opened from the
// table menu's add-cash button and hidden when the player leaves the table. It needs nothing
// of the lobby: Add() builds it with its own PaymentManager beside it (not under it, so a
// payment being confirmed goes on when the box hides).
// Thread safety: main thread only.
class DepositManager final : public LobbyPanel {
 public:
  tp::engine::Ref<tp::engine::GameObject> depositBox;
  tp::engine::Ref<tp::engine::InputField> AmountInput;
  tp::engine::Ref<PaymentManager> payments;

  // Adds the box under `parent`, hidden, named "DepositBox", and its "DepositPayments".
  static DepositManager& Add(tp::engine::GameObject& parent, tp::engine::Services& services,
                             const std::string& paymentPageAddress);

  // The deposit of the typed amount (no button sound at a table).
  void OnClickDeposit();
  [[nodiscard]] bool holdsBackKey() const override;

 protected:
  void OnDisplayed() override;
};

}  // namespace Velmora
