/*
 * Fills in the list hooks of PagedListPanel for wallet transactions and adds a row of filter boxes
 * above them. Each showing rebuilds the boxes and selects the first, which restarts the list. The
 * chosen kind travels through txnType, which Request reads, while the records themselves sit in
 * LocalVariable::Transactions.
 */
#include "wallet/TxnHistoryController.hpp"

#include "api/APIManager.hpp"
#include "api/records/GetGameDetails.hpp"
#include "app/GeneralFX.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/TxnHistoryRowController.hpp"
#include "wallet/SelectableBox.hpp"
#include "wallet/WalletNavigation.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {

void TxnHistoryController::Build() {
  BuildList("HistoryScroll", "HistoryRow_Parent", "NoTxnObj", "No transactions yet.", 270.0f);
  tp::engine::GameObject& filters = Content->addChild("FilterBox_Parent");
  filters.transform().anchoredPosition = {0.0f, 700.0f};
  FilterBox_Parent = &filters;
}

void TxnHistoryController::OnDisplayed() {
  const APIClasses::GetGameDetails_Game* game = navigation_.lastLoadedRoom();
  SetTitle(game != nullptr ? game->displayName : "History");
  if (Balance) Balance->text = WalletText::ProfileBalance();
  SetFilters();
}

void TxnHistoryController::ClearFilterBoxes() {
  // These are raw pointers to the boxes destroyed below, so they are dropped first.
  FilterControllers.clear();
  // The loop ends because detaching lowers childCount at once; destroying alone would leave the
  // box counted until the frame's end.
  while (FilterBox_Parent->childCount() > 0) {
    tp::engine::GameObject& box = FilterBox_Parent->child(FilterBox_Parent->childCount() - 1);
    box.setParent(nullptr, false);  // out of the container at once, gone at the frame's end
    world().destroy(box);
  }
}

void TxnHistoryController::SetFilters() {
  ClearFilterBoxes();
  for (std::size_t i = 0; i < Filters.size(); ++i) {
    // "Credit/Deposit" gives "Credit"; "All" has no slash, so find returns npos and the whole text
    // is kept.
    const std::string kind = Filters[i].substr(0, Filters[i].find('/'));
    Txn_FilterBoxController& box = Txn_FilterBoxController::Make(*FilterBox_Parent, kind, {300.0f, 90.0f},
                                                                 {-330.0f + 330.0f * static_cast<float>(i), 0.0f});
    // txnType must be set before OnSelectFilter, which restarts the list without setting the kind
    // itself.
    box.SetData(kind, [this, kind, &box] {
      txnType = kind;
      OnSelectFilter(box);
    });
    FilterControllers.push_back(&box);
  }
  // The first filter is selected directly rather than through OnSelect, so opening the panel plays
  // no button sound.
  txnType = Filters.front().substr(0, Filters.front().find('/'));
  OnSelectFilter(*FilterControllers.front());
}

void TxnHistoryController::OnSelectFilter(Txn_FilterBoxController& controller) {
  GeneralFX::instance()->HideLoading(nullptr);  // a page's indicator the switch cut short
  InitList();
  for (Txn_FilterBoxController* box : FilterControllers) box->SetSelected(false);
  controller.SetSelected(true);
}

int TxnHistoryController::GetTxnIdCap() {
  return LocalVariable::PageCap(LocalVariable::Transactions, LocalVariable::txnPageLimit);
}

std::size_t TxnHistoryController::ListSize() const { return LocalVariable::Transactions.size(); }

void TxnHistoryController::ClearList() { LocalVariable::Transactions.clear(); }

void TxnHistoryController::Request(APIManager& api, int cap, const std::string& statusId) {
  const APIClasses::GetGameDetails_Game* game = navigation_.lastLoadedRoom();
  // Without a loaded room the game id is sent as 0.
  api.GetTransactionDetails(game != nullptr ? game->id : 0, txnType, cap, statusId);
}

tp::engine::GameObject& TxnHistoryController::MakeRow(tp::engine::GameObject& parent, int slot) {
  return TxnHistoryRowController::Make(parent, slot).gameObject();
}

void TxnHistoryController::FillRow(tp::engine::GameObject& row, std::size_t index) {
  // The index is not checked here and must be below ListSize(); the row must come from MakeRow,
  // which gives it this controller.
  row.getComponent<TxnHistoryRowController>()->SetData(LocalVariable::Transactions[index]);
}

}  // namespace Velmora
