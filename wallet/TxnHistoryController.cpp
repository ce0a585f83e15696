#include "wallet/TxnHistoryController.hpp"

#include "api/APIManager.hpp"
#include "api/records/GetGameDetails.hpp"
#include "app/GeneralFX.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/scene/World.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "session/LocalVariable.hpp"
#include "wallet/TxnHistoryRowController.hpp"
#include "wallet/Txn_FilterBoxController.hpp"
#include "wallet/WalletNavigation.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {

void TxnHistoryController::Build() {
  Balance = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  tp::engine::GameObject& filters = Content->addChild("FilterBox_Parent");
  filters.transform().anchoredPosition = {0.0f, 700.0f};
  FilterBox_Parent = &filters;
  tp::engine::GameObject& rows = Content->addChild("HistoryRow_Parent");
  HistoryRow_Parent = &rows;
  PrevBtn = &LobbyWidgets::AddButton(*Content, "PrevBtn", "Previous", {400.0f, 100.0f}, {-260.0f, -800.0f});
  PrevBtn->onClick.add([this] { OnClickPrevBtn(); });
  NextBtn = &LobbyWidgets::AddButton(*Content, "NextBtn", "Next", {400.0f, 100.0f}, {260.0f, -800.0f});
  NextBtn->onClick.add([this] { OnClickNextBtn(); });
}

void TxnHistoryController::OnDisplayed() {
  const APIClasses::GetGameDetails_Game* game = navigation_.lastLoadedRoom();
  SetTitle(game != nullptr ? game->displayName : "History");
  if (Balance) Balance->text = WalletText::ProfileBalance();
  SetFilters();
}

void TxnHistoryController::ClearFilterBoxes() {
  FilterControllers.clear();
  while (FilterBox_Parent->childCount() > 0) {
    tp::engine::GameObject& box = FilterBox_Parent->child(FilterBox_Parent->childCount() - 1);
    box.setParent(nullptr, false);  // out of the container at once, gone at the frame's end
    world().destroy(box);
  }
}

void TxnHistoryController::SetFilters() {
  ClearFilterBoxes();
  for (std::size_t i = 0; i < Filters.size(); ++i) {
    const std::string kind = Filters[i].substr(0, Filters[i].find('/'));
    Txn_FilterBoxController& box = Txn_FilterBoxController::Make(*FilterBox_Parent, kind, static_cast<int>(i));
    box.SetData(kind, [this, kind, &box] {
      txnType = kind;
      OnSelectFilter(box);
    });
    FilterControllers.push_back(&box);
  }
  txnType = Filters.front().substr(0, Filters.front().find('/'));
  OnSelectFilter(*FilterControllers.front());
}

void TxnHistoryController::OnSelectFilter(Txn_FilterBoxController& controller) {
  StopAllCoroutines();  // an answer for the filter left behind must not land on this one
  GeneralFX::instance()->HideLoading(nullptr);
  LocalVariable::Transactions.clear();
  pages.currentPage = 0;
  StartCoroutine(_GetTransactionDetails());
  for (Txn_FilterBoxController* box : FilterControllers) box->SetFilterActive(false);
  controller.SetFilterActive(true);
}

int TxnHistoryController::GetTxnIdCap() {
  return LocalVariable::PageCap(LocalVariable::Transactions, LocalVariable::txnPageLimit);
}

tp::engine::Routine TxnHistoryController::_GetTransactionDetails() {
  const int cap = GetTxnIdCap();
  const APIClasses::GetGameDetails_Game* game = navigation_.lastLoadedRoom();
  const int gameId = game != nullptr ? game->id : 0;
  const std::string kind = txnType;
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      "Get Transaction Details",
      [gameId, kind, cap](APIManager& api, const std::string& id) { api.GetTransactionDetails(gameId, kind, cap, id); },
      result);
  co_await std::move(call);
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  pages.currentPage += 1;
  SetData();
}

void TxnHistoryController::SetData() {
  const auto& list = LocalVariable::Transactions;
  pages.ShowPage(
      *HistoryRow_Parent, list.size(),
      [](tp::engine::GameObject& parent, int slot) -> tp::engine::GameObject& {
        return TxnHistoryRowController::Make(parent, slot).gameObject();
      },
      [&list](tp::engine::GameObject& row, std::size_t index) {
        row.getComponent<TxnHistoryRowController>()->SetData(list[index]);
      });
  PrevBtn->interactable = pages.hasPrevious();
  NextBtn->interactable = pages.hasNext(list.size());
  StartCoroutine(HideLoadingWithDelay());
}

tp::engine::Routine TxnHistoryController::HideLoadingWithDelay() {
  co_await tp::engine::seconds(0.25);
  GeneralFX::instance()->HideLoading(nullptr);
}

void TxnHistoryController::OnClickPrevBtn() {
  GeneralFX::instance()->PlayButtonSound();
  if (!pages.hasPrevious()) return;
  GeneralFX::instance()->ShowLoading();
  pages.currentPage -= 1;
  SetData();
}

void TxnHistoryController::OnClickNextBtn() {
  GeneralFX::instance()->PlayButtonSound();
  if (!pages.hasNext(LocalVariable::Transactions.size())) return;
  if (pages.nextNeedsFetch(LocalVariable::Transactions.size())) {
    StartCoroutine(_GetTransactionDetails());
    return;
  }
  GeneralFX::instance()->ShowLoading();
  pages.currentPage += 1;
  SetData();
}

}  // namespace Velmora
