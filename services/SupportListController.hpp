#pragma once

#include "wallet/PagedListPanel.hpp"

namespace Velmora {

class ServicesNavigation;

// The player's support queries in pages of 20 with their state, and the way to raise a new
// one. Each showing starts from the first page with no query chosen, so "add" opens an empty
// editor.
// Thread safety: main thread only.
class SupportListController final : public PagedListPanel {
 public:
  explicit SupportListController(ServicesNavigation& navigation) : navigation_(navigation) {}

  void InitSupport() { InitList(); }
  void OnClickAddQuery();
  [[nodiscard]] static int GetQueryIdCap();

  void Build();

 protected:
  void OnListOpened() override;
  [[nodiscard]] std::size_t ListSize() const override;
  void ClearList() override;
  [[nodiscard]] int Cap() const override { return GetQueryIdCap(); }
  [[nodiscard]] std::string StatusName() const override { return "Get Queries"; }
  void Request(APIManager& api, int cap, const std::string& statusId) override;
  tp::engine::GameObject& MakeRow(tp::engine::GameObject& parent, int slot) override;
  void FillRow(tp::engine::GameObject& row, std::size_t index) override;

 private:
  ServicesNavigation& navigation_;
};

}  // namespace Velmora
