/*
 * Lays one page of records onto reusable child rows, hiding the rows a short page leaves over.
 */
#include "wallet/PagedRows.hpp"

#include "engine/scene/GameObject.hpp"

namespace Velmora {

void PagedRows::ShowPage(tp::engine::GameObject& parent, std::size_t count, const MakeRow& makeRow,
                         const FillRow& fill) const {
  if (currentPage < 1) return;
  const std::size_t first = static_cast<std::size_t>(currentPage - 1) * kPageSize;
  for (int slot = 0; slot < kPageSize; ++slot) {
    // Page 3 starts at record 40, so slot 5 shows record 45; with 43 records, slots 3 to 19 fall
    // past the end.
    const std::size_t index = first + static_cast<std::size_t>(slot);
    const bool held = static_cast<std::size_t>(slot) < parent.childCount();
    if (index < count) {
      tp::engine::GameObject& row = held ? parent.child(static_cast<std::size_t>(slot)) : makeRow(parent, slot);
      fill(row, index);
      row.setActive(true);
    } else if (held) {
      parent.child(static_cast<std::size_t>(slot)).setActive(false);
    }
  }
}

}  // namespace Velmora
