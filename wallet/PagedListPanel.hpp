#pragma once

#include "lobby/LobbyPanel.hpp"
#include "wallet/PagedRows.hpp"

#include "engine/core/Routine.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

#include <cstddef>
#include <string>

namespace Velmora {

class APIManager;

// A lobby panel listing records the back end pages 20 at a time (transaction history, inbox,
// support queries): it starts from the first page each time it is shown, shows held pages again from memory,
// fetches the next one on the cursor, keeps the navigation bar only while there is a page to
// go to, and shows its "nothing here" object for an empty list. A subclass names the list,
// its request and its rows.
// Thread safety: main thread only.
class PagedListPanel : public LobbyPanel {
 public:
  static constexpr float kNavBarHeight = 140.0f;
  static constexpr float kRowPitch = 60.0f;  // a row is 56 high

  tp::engine::Ref<tp::engine::Text> Balance;
  tp::engine::Ref<tp::engine::Button> PrevBtn;
  tp::engine::Ref<tp::engine::Button> NextBtn;
  tp::engine::Ref<tp::engine::GameObject> NavParent;
  tp::engine::Ref<tp::engine::GameObject> Scroll;     // the rows' area
  tp::engine::Ref<tp::engine::GameObject> RowParent;  // up to 20 rows, reused between pages
  tp::engine::Ref<tp::engine::GameObject> EmptyObj;   // shown for an empty list
  PagedRows pages;

  // Clears the list and fetches its first page.
  void InitList();
  void SetData();
  void OnClickPrevBtn();
  void OnClickNextBtn();

  // Lays out the shared widgets under Content; the names of the rows' area, their parent and
  // the empty-list object are the panel's own ("MessageScroll", "MessageRow_Parent", ...).
  // The rows hang from `rowsTop` below the top of the rows' area, one every kRowPitch.
  void BuildList(const std::string& scrollName, const std::string& rowParentName, const std::string& emptyName,
                 const std::string& emptyText, float rowsTop);

 protected:
  void OnDisplayed() override;

  [[nodiscard]] virtual std::size_t ListSize() const = 0;
  virtual void ClearList() = 0;
  [[nodiscard]] virtual int Cap() const = 0;
  [[nodiscard]] virtual std::string StatusName() const = 0;
  virtual void Request(APIManager& api, int cap, const std::string& statusId) = 0;
  virtual tp::engine::GameObject& MakeRow(tp::engine::GameObject& parent, int slot) = 0;
  virtual void FillRow(tp::engine::GameObject& row, std::size_t index) = 0;
  // Runs after every fetched page is shown.
  virtual void OnPageFetched() {}
  // Runs as the panel shows, before the first fetch.
  virtual void OnListOpened() {}

 private:
  tp::engine::Routine _GetPage();
  tp::engine::Routine HideLoadingWithDelay();
};

}  // namespace Velmora
