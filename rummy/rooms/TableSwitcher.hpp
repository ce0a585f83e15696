#pragma once
// The strip of tabs above the open tables of the table screen: one tab per open table, in
// opening order ("Table 1", "Table 2", ...), the table in front marked, and a badge on every
// table that wants the player (a turn or a show to make, a dialog to answer). Tapping a tab brings that table to the
// front (through `MultipleRoomsHandler::SwitchRoom`, so it alone is heard). The strip shows
// only while two tables or more are open and stays drawn above them.
// Thread safety: main thread only.

#include "engine/scene/Behaviour.hpp"
#include "engine/scene/Ref.hpp"
#include "engine/ui/Text.hpp"

#include <cstdint>
#include <vector>

namespace Velmora::Rummy {

class MultipleRoomsHandler;
struct RoomManager;

class TableSwitcher final : public tp::engine::Behaviour {
 public:
  static constexpr const char* kFrontSprite = "tab";
  static constexpr const char* kBehindSprite = "tab_bg";
  static constexpr const char* kBadgeSprite = "badge";
  static constexpr float kTabWidth = 170.0f;
  static constexpr float kTabHeight = 34.0f;
  static constexpr float kTabGap = 10.0f;

  tp::engine::Ref<MultipleRoomsHandler> tables;
  tp::engine::Ref<tp::engine::GameObject> Tabs;  // the row the tabs are made under

  // One tab of the strip, in the order of the open tables.
  struct Tab {
    tp::engine::Ref<tp::engine::GameObject> button;
    tp::engine::Ref<tp::engine::Text> label;
    tp::engine::Ref<tp::engine::GameObject> badge;
    tp::engine::Ref<RoomManager> room;
  };
  [[nodiscard]] const std::vector<Tab>& tabs() const { return tabs_; }

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Makes the tabs again for the open tables and puts the strip above them.
  void rebuild();
  void OnClickTab(const tp::engine::Ref<RoomManager>& room);

  std::vector<Tab> tabs_;
  std::uint64_t changedSubscription_ = 0;
};

}  // namespace Velmora::Rummy
