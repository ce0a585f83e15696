#pragma once

#include <cstddef>
#include <functional>

namespace tp::engine {
class GameObject;
}

namespace Velmora {

// The page arithmetic and row reuse of a list fetched from the back end 20 records at a time
// plus one look-ahead record (transaction history, inbox, support queries). The records live
// in the session state; this holds the page shown and lays that page's rows out.
// Thread safety: main thread only.
class PagedRows {
 public:
  static constexpr int kPageSize = 20;

  int currentPage = 0;  // from 1; 0 before the first answer

  // A page before the one shown.
  [[nodiscard]] bool hasPrevious() const { return currentPage > 1; }
  // A record past the page shown (the look-ahead of the last fetch).
  [[nodiscard]] bool hasNext(std::size_t count) const {
    return static_cast<std::size_t>(currentPage) * kPageSize < count;
  }
  // The next page must be fetched: only its look-ahead record (or nothing) is held.
  [[nodiscard]] bool nextNeedsFetch(std::size_t count) const {
    return static_cast<std::size_t>(currentPage) * kPageSize + 1 >= count;
  }

  using MakeRow = std::function<tp::engine::GameObject&(tp::engine::GameObject& parent, int slot)>;
  using FillRow = std::function<void(tp::engine::GameObject& row, std::size_t index)>;
  // Shows page currentPage of `count` records under `parent`: record i in row slot i mod 20,
  // reusing the slot's row (made with `makeRow` when the parent has fewer rows), filled with
  // `fill` and shown; slots past the list are hidden.
  void ShowPage(tp::engine::GameObject& parent, std::size_t count, const MakeRow& makeRow, const FillRow& fill) const;
};

}  // namespace Velmora
