/*
 * Looks up the active dialog under FxParent, the last matching child winning.
 */
#include "rummy/table/RoomManager.hpp"

#include "app/DialogBoxController.hpp"
#include "engine/scene/GameObject.hpp"

namespace Velmora::Rummy {

DialogBoxController* RoomManager::openDialog(bool* closing) const {
  if (!FxParent) return nullptr;
  // The test decrements before the body, so three children give 2, 1, 0.
  for (std::size_t i = FxParent->childCount(); i-- > 0;) {
    tp::engine::GameObject& child = FxParent->child(i);
    auto* dialog = child.getComponent<DialogBoxController>();
    if (dialog == nullptr || child.destroyPending() || !child.activeSelf()) continue;
    // Stays unwritten when no dialog is found, so callers should initialise it.
    if (closing != nullptr) *closing = dialog->isClosing();
    return dialog;
  }
  return nullptr;
}

}  // namespace Velmora::Rummy
