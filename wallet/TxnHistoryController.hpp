#pragma once

#include "wallet/PagedListPanel.hpp"

#include "engine/scene/Ref.hpp"

#include <string>
#include <vector>

namespace Velmora {

class SelectableBox;
using Txn_FilterBoxController = SelectableBox;
class WalletNavigation;

// The transaction history: the player's wallet transactions in pages of 20, filtered by kind
// (All, Credit, Debit), for every game or, opened from a game's room list, for that game.
// Thread safety: main thread only.
class TxnHistoryController final : public PagedListPanel {
 public:
  explicit TxnHistoryController(WalletNavigation& navigation) : navigation_(navigation) {}

  tp::engine::Ref<tp::engine::GameObject> FilterBox_Parent;
  const std::vector<std::string> Filters = {"All", "Credit/Deposit", "Debit/Withdraw"};
  std::vector<Txn_FilterBoxController*> FilterControllers;
  std::string txnType;

  // Makes one button per filter and selects the first.
  void SetFilters();
  void ClearFilterBoxes();
  // The list of that filter's kind from its first page.
  void OnSelectFilter(Txn_FilterBoxController& controller);
  [[nodiscard]] static int GetTxnIdCap();

  void Build();

 protected:
  void OnDisplayed() override;
  [[nodiscard]] std::size_t ListSize() const override;
  void ClearList() override;
  [[nodiscard]] int Cap() const override { return GetTxnIdCap(); }
  [[nodiscard]] std::string StatusName() const override { return "Get Transaction Details"; }
  void Request(APIManager& api, int cap, const std::string& statusId) override;
  tp::engine::GameObject& MakeRow(tp::engine::GameObject& parent, int slot) override;
  void FillRow(tp::engine::GameObject& row, std::size_t index) override;

 private:
  WalletNavigation& navigation_;
};

}  // namespace Velmora
