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

// A table's deposit box: a whole-rupee amount handed to the PaymentManager, opened from the
// table menu's add-cash button and hidden when the player leaves the table. It needs nothing
// of the lobby: Add() builds it, and a PaymentManager beside it when the screen has none.
// Thread safety: main thread only.
class DepositManager final : public LobbyPanel {
 public:
  tp::engine::Ref<tp::engine::GameObject> depositBox;
  tp::engine::Ref<tp::engine::InputField> AmountInput;

  // Adds the box under `parent`, hidden, named "DepositBox".
  static DepositManager& Add(tp::engine::GameObject& parent, tp::engine::Services& services,
                             const std::string& paymentPageAddress);

  // The deposit of the typed amount (no button sound at a table).
  void OnClickDeposit();
  [[nodiscard]] bool holdsBackKey() const override;

 protected:
  void OnDisplayed() override;
};

}  // namespace Velmora
