/*
 * Runs a paged list for subclasses that supply the request, the record count and the rows. A
 * showing clears the list and fetches the first page; each fetch that succeeds raises the page
 * number and ends in SetData, which redraws rows, buttons and layout. Moving to a page already
 * held changes the number and calls SetData directly, without a request. BuildList must come
 * first, since the later steps use its widgets without checking them.
 */
#include "wallet/PagedListPanel.hpp"

#include "api/APIManager.hpp"
#include "app/GeneralFX.hpp"
#include "engine/core/Waits.hpp"
#include "engine/scene/GameObject.hpp"
#include "engine/ui/Image.hpp"
#include "lobby/BackendCall.hpp"
#include "lobby/LobbyWidgets.hpp"
#include "wallet/WalletText.hpp"

namespace Velmora {

void PagedListPanel::BuildList(const std::string& scrollName, const std::string& rowParentName,
                               const std::string& emptyName, const std::string& emptyText, float rowsTop) {
  Balance = &LobbyWidgets::AddLabel(*Content, "Balance", "", {900.0f, 70.0f}, {0.0f, 800.0f}, 36);
  tp::engine::GameObject& scroll = Content->addChild(scrollName);
  scroll.transform().stretchToParent();
  Scroll = &scroll;
  // Hung from the top, so the rows stay put when the area ends above the navigation bar.
  tp::engine::GameObject& rows = scroll.addChild(rowParentName);
  rows.transform().anchorMin = {0.5f, 1.0f};
  rows.transform().anchorMax = {0.5f, 1.0f};
  // The offset is negative because y grows upwards: a `rowsTop` of 100 puts the rows' parent 100
  // below the top edge.
  rows.transform().anchoredPosition = {0.0f, -rowsTop};
  RowParent = &rows;
  EmptyObj = &LobbyWidgets::AddLabel(*Content, emptyName, emptyText, {900.0f, 100.0f}, {0.0f, 0.0f}, 36).gameObject();
  EmptyObj->setActive(false);
  tp::engine::GameObject& nav = Content->addChild("NavParent");
  nav.transform().sizeDelta = {1080.0f, kNavBarHeight};
  nav.transform().anchoredPosition = {0.0f, -620.0f};  // above the lobby's bottom bar
  NavParent = &nav;
  PrevBtn = &LobbyWidgets::AddButton(nav, "PrevBtn", "Previous", {400.0f, 100.0f}, {-260.0f, 0.0f});
  PrevBtn->onClick.add([this] { OnClickPrevBtn(); });
  NextBtn = &LobbyWidgets::AddButton(nav, "NextBtn", "Next", {400.0f, 100.0f}, {260.0f, 0.0f});
  NextBtn->onClick.add([this] { OnClickNextBtn(); });
  // Hidden until SetData knows whether there is a page to go to.
  nav.setActive(false);
}

void PagedListPanel::OnDisplayed() {
  if (Balance) Balance->text = WalletText::ProfileBalance();
  OnListOpened();
  InitList();
}

void PagedListPanel::InitList() {
  // Stops a fetch still waiting from an earlier showing. If it went on, it would raise the page
  // number a second time and draw over the new list.
  StopAllCoroutines();
  ClearList();
  // Zero means that no page is shown yet; the first successful fetch makes it 1.
  pages.currentPage = 0;
  StartCoroutine(_GetPage());
}

tp::engine::Routine PagedListPanel::_GetPage() {
  const int cap = Cap();
  BackendResult result;
  // Built before the wait: GCC 12 destroys temporaries of a co_await operand twice.
  tp::engine::Routine call = CallBackend(
      StatusName(), [this, cap](APIManager& api, const std::string& id) { Request(api, cap, id); }, result);
  co_await call;
  if (!result.ok) {
    GeneralFX::instance()->ShowDialog(result.error);
    co_return;
  }
  // Raised only after a success, so a failed fetch leaves the player on the page they were on,
  // with the rows still matching the number.
  pages.currentPage += 1;
  SetData();
  OnPageFetched();
}

void PagedListPanel::SetData() {
  pages.ShowPage(
      *RowParent, ListSize(),
      [this](tp::engine::GameObject& parent, int slot) -> tp::engine::GameObject& { return MakeRow(parent, slot); },
      [this](tp::engine::GameObject& row, std::size_t index) { FillRow(row, index); });
  // Both depend on currentPage, so the number must be set before SetData is called.
  PrevBtn->interactable = pages.hasPrevious();
  NextBtn->interactable = pages.hasNext(ListSize());
  for (tp::engine::Button* button : {PrevBtn.get(), NextBtn.get()}) {
    // A button that leads nowhere is drawn dimmed.
    if (auto* image = button->gameObject().getComponent<tp::engine::Image>()) {
      image->color.a = button->interactable ? 1.0f : 0.4f;
    }
  }
  const bool navigation = PrevBtn->interactable || NextBtn->interactable;
  NavParent->setActive(navigation);
  // The rows end above the navigation bar while it shows, and reach the bottom otherwise.
  const float bar = navigation ? kNavBarHeight : 0.0f;
  // With the bar showing, the area becomes 140 shorter and its middle moves up by 70. The top edge
  // therefore stays where it was (-70 + 70) and the bottom edge rises by 140, the height of the
  // bar.
  Scroll->transform().sizeDelta.y = -bar;
  Scroll->transform().anchoredPosition.y = bar / 2.0f;
  if (Balance) Balance->text = WalletText::ProfileBalance();
  EmptyObj->setActive(ListSize() == 0);
  // The indicator goes a quarter of a second after the page is drawn, for held pages too, since
  // the click handlers raise it before calling SetData.
  StartCoroutine(HideLoadingWithDelay());
}

tp::engine::Routine PagedListPanel::HideLoadingWithDelay() {
  co_await tp::engine::seconds(0.25);
  GeneralFX::instance()->HideLoading(nullptr);
}

void PagedListPanel::OnClickPrevBtn() {
  GeneralFX::instance()->PlayButtonSound();
  // Checked here as well as on the button, because this method is public and can be called without
  // a tap.
  if (!pages.hasPrevious()) return;
  GeneralFX::instance()->ShowLoading();
  pages.currentPage -= 1;
  SetData();
}

void PagedListPanel::OnClickNextBtn() {
  GeneralFX::instance()->PlayButtonSound();
  if (!pages.hasNext(ListSize())) return;
  // _GetPage raises the page number itself once the answer is in, so this branch must not do so,
  // or a page would be skipped.
  if (pages.nextNeedsFetch(ListSize())) {
    StartCoroutine(_GetPage());
    return;
  }
  GeneralFX::instance()->ShowLoading();
  pages.currentPage += 1;
  SetData();
}

}  // namespace Velmora
