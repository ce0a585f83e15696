#pragma once
// Finds the grouping of a hand with the fewest points under the seat's scoring (life,
// jokers, the 14-card set-aside, the cap), and for 14 cards the best card to discard. The
// search is exact: no grouping scores lower. Jokers are counted, not tried one by one.
// Thread safety: one instance per thread; an instance keeps scratch memory between calls.

#include "rummy/rules/DealJokers.hpp"
#include "rummy/rules/OptimizedHand.hpp"
#include "rummy/rules/RummyLocalVariable.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace Velmora::Rummy {

class HandOptimizer {
 public:
  static constexpr std::size_t kMaxCards = 14;

  HandOptimizer();
  ~HandOptimizer();
  HandOptimizer(const HandOptimizer&) = delete;
  HandOptimizer& operator=(const HandOptimizer&) = delete;

  // `hand` holds at most kMaxCards valid card codes (std::invalid_argument otherwise).
  [[nodiscard]] OptimizedHand optimize(std::span<const std::string> hand, const DealJokers& jokers,
                                       int maxPoints = RummyLocalVariable::MaxPoints);

 private:
  struct Search;
  std::unique_ptr<Search> search_;
};

}  // namespace Velmora::Rummy
