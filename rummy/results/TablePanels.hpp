#pragma once
// The panels beside one table: the result panel with its rows and round list, the objectives
// strip, the open-deck and player-history panels, the table menu with the deposit box and the
// information panel, and the table's buttons that open them. Built by the table screen into
// the table's canvas; every panel hears the table through its RoomManager's events.
// Thread safety: main thread only.

#include <string>

namespace tp::engine {
class GameObject;
class Services;
}  // namespace tp::engine

namespace Velmora::Rummy {

struct RoomManager;

class TablePanels {
 public:
  static constexpr int kResultRows = 6;

  TablePanels() = delete;

  // `canvas` is the table's canvas, `surface` the table picture that holds its buttons, and
  // `controller` the object that carries `room`. The deposit box pays through
  // `paymentPageAddress`.
  static void Build(tp::engine::GameObject& canvas, tp::engine::GameObject& surface, tp::engine::GameObject& controller,
                    RoomManager& room, tp::engine::Services& services, const std::string& paymentPageAddress);
};

}  // namespace Velmora::Rummy
