#pragma once

#include "lobby/LobbyPanel.hpp"
#include "wallet/PagedRows.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace Velmora {

class Txn_FilterBoxController;
class WalletNavigation;

// The transaction history: the player's wallet transactions in pages of 20, filtered by kind
// (All, Credit, Debit), for every game or, opened from a game's room list, for that game.
// Pages already fetched are shown again from memory; the next one is fetched with the cursor
// of the last record held.
// Thread safety: main thread only.
class TxnHistoryController final : public LobbyPanel {
 public:
  explicit TxnHistoryController(WalletNavigation& navigation) : navigation_(navigation) {}

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Button> PrevBtn;
  tp::engine::Ref<tp::engine::Button> NextBtn;
  tp::engine::Ref<tp::engine::GameObject> FilterBox_Parent;
  tp::engine::Ref<tp::engine::GameObject> HistoryRow_Parent;
  const std::vector<std::string> Filters = {"All", "Credit/Deposit", "Debit/Withdraw"};
  std::vector<Txn_FilterBoxController*> FilterControllers;
  std::string txnType;
  PagedRows pages;

  void SetFilters();
  void ClearFilterBoxes();
  void OnSelectFilter(Txn_FilterBoxController& controller);
  void SetData();
  void OnClickPrevBtn();
  void OnClickNextBtn();
  [[nodiscard]] static int GetTxnIdCap();

  void Build();

 protected:
  void OnDisplayed() override;

 private:
  tp::engine::Routine _GetTransactionDetails();
  tp::engine::Routine HideLoadingWithDelay();

  WalletNavigation& navigation_;
};

}  // namespace Velmora
