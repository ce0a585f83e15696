#pragma once

#include "wallet/PagedListPanel.hpp"

namespace Velmora {

class ServicesNavigation;

// The inbox: the player's messages in pages of 20, reloaded from the first page each time it
// shows and after a delete. Each fetched page refreshes the lobby's unread badge.
// Thread safety: main thread only.
class InboxListController final : public PagedListPanel {
 public:
  explicit InboxListController(ServicesNavigation& navigation) : navigation_(navigation) {}

  void InitInbox() { InitList(); }
  [[nodiscard]] static int GetMsgIdCap();

  void Build();

 protected:
  [[nodiscard]] std::size_t ListSize() const override;
  void ClearList() override;
  [[nodiscard]] int Cap() const override { return GetMsgIdCap(); }
  [[nodiscard]] std::string StatusName() const override { return "Get Messages"; }
  void Request(APIManager& api, int cap, const std::string& statusId) override;
  tp::engine::GameObject& MakeRow(tp::engine::GameObject& parent, int slot) override;
  void FillRow(tp::engine::GameObject& row, std::size_t index) override;
  void OnPageFetched() override;

 private:
  tp::engine::Routine _DeleteMessage(int msgId);

  ServicesNavigation& navigation_;
};

}  // namespace Velmora
