#pragma once
// The plain reference the hand optimizer is checked against (tests and benchmark only).
// It tries every grouping: every subset of three or more cards that the group test calls
// valid, combined in every disjoint way, the other cards alone; each grouping is scored
// by the seat's own total. Leaving out groupings with invalid groups of two or more cards
// loses nothing: splitting such a group into single cards changes no class and no life,
// keeps the sum of points, and only adds candidates for the 14-card set-aside.
// Thread safety: pure functions.

#include "rummy/rules/DealJokers.hpp"
#include "rummy/rules/GroupCode.hpp"
#include "rummy/rules/HandScore.hpp"
#include "rummy/rules/MeldRules.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora::Rummy::detail {

struct ExhaustiveResult {
  int points = 0;              // the lowest total over every grouping of the hand
  int pointsAfterDiscard = 0;  // 14 cards: the lowest 13-card total over every discard
};

class ExhaustiveSearch {
 public:
  ExhaustiveSearch(const std::vector<std::string>& hand, const DealJokers& deal, int maxPoints)
      : hand_(hand), deal_(deal), maxPoints_(maxPoints), validByLowest_(hand.size()) {
    for (const std::string& card : hand) isJoker_.push_back(deal.isJoker(card));
    collect(0, 0, '\0', '\0');
    for (const std::string& card : hand) single_.push_back(CalcPoints(std::vector<std::string>{card}, deal));
    // Larger groups first, so low totals are found early and bound the rest.
    for (auto& list : validByLowest_)
      std::stable_sort(list.begin(), list.end(),
                       [](const Valid& a, const Valid& b) { return std::popcount(a.mask) > std::popcount(b.mask); });
  }

  [[nodiscard]] ExhaustiveResult run() {
    const std::uint32_t all = (1u << hand_.size()) - 1;
    ExhaustiveResult result;
    result.points = best(all, hand_.size(), maxPoints_);
    if (hand_.size() == 14) {
      result.pointsAfterDiscard = maxPoints_;
      // Every card is tried as the discard, the most valuable first so that a low total
      // is found early and bounds the others; two copies of one code are the same discard.
      std::vector<std::size_t> order(hand_.size());
      for (std::size_t x = 0; x < order.size(); ++x) order[x] = x;
      std::stable_sort(order.begin(), order.end(),
                       [&](std::size_t a, std::size_t b) { return single_[a] > single_[b]; });
      for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t x = order[k];
        if (std::find(hand_.begin(), hand_.begin() + static_cast<std::ptrdiff_t>(x), hand_[x]) !=
            hand_.begin() + static_cast<std::ptrdiff_t>(x))
          continue;
        result.pointsAfterDiscard = best(all & ~(1u << x), 13, result.pointsAfterDiscard);
      }
    }
    return result;
  }

  // The lowest total of the cards in `cards`, held as a hand of `held` cards, or `bound`
  // when nothing is lower.
  [[nodiscard]] int best(std::uint32_t cards, std::size_t held, int bound) {
    best_ = bound;
    held_ = held;
    groups_.clear();
    visit(cards, 0, 0, 0);
    return best_;
  }

 private:
  struct Valid {
    std::uint32_t mask;
    int code;
  };

  // Runs the group test on every subset of three or more cards, skipping only subsets
  // whose non-jokers share neither a suit nor a rank: every sequence keeps its
  // non-jokers in one suit and every set in one rank, so no such subset is valid.
  void collect(std::size_t next, std::uint32_t mask, char suit, char rank) {
    if (next == hand_.size()) {
      if (std::popcount(mask) < 3) return;
      std::vector<std::string> group;
      for (std::size_t i = 0; i < hand_.size(); ++i)
        if (mask & (1u << i)) group.push_back(hand_[i]);
      const int code = CalcPoints(group, deal_);
      if (code < 0) validByLowest_[static_cast<std::size_t>(std::countr_zero(mask))].push_back({mask, code});
      if (groupClassOf(code) == GroupClass::PureSequence) anyPure_ = true;
      return;
    }
    collect(next + 1, mask, suit, rank);
    const std::string& card = hand_[next];
    char withSuit = suit, withRank = rank;
    if (!isJoker_[next]) {
      withSuit = suit == '\0' ? card[1] : suit == card[1] ? suit : '*';
      withRank = rank == '\0' ? card[0] : rank == card[0] ? rank : '*';
      if (withSuit == '*' && withRank == '*') return;
    }
    collect(next + 1, mask | (1u << next), withSuit, withRank);
  }

  // Decides the lowest card still free: in any valid group of free cards, or alone.
  // A branch stops once it cannot beat the best total found. Every group adds zero or
  // more, a single card adds its points, and when no pure sequence can be formed at all
  // (no life for any grouping) every group adds its points. So the total is at least the
  // sum of those, except that a 14-card hand may still total 0 while at most one single
  // card and nothing else is worth anything (the single card set aside).
  void visit(std::uint32_t free, int counted, int worthySingles, int worthyGroups) {
    const bool mayStillBeZero = held_ == 14 && worthySingles <= 1 && worthyGroups == 0;
    if (best_ == 0 || (!mayStillBeZero && counted >= best_)) return;
    if (free == 0) {
      best_ = std::min(best_, handTotal(groups_, held_ == 14, maxPoints_));
      return;
    }
    const std::size_t lowest = static_cast<std::size_t>(std::countr_zero(free));
    for (const Valid& v : validByLowest_[lowest]) {
      if ((v.mask & ~free) != 0) continue;
      const int points = anyPure_ ? 0 : groupPointsOf(v.code);
      groups_.push_back({v.code, false});
      visit(free & ~v.mask, counted + points, worthySingles, worthyGroups + (points > 0 ? 1 : 0));
      groups_.pop_back();
    }
    const int points = single_[lowest] - 1000;
    groups_.push_back({single_[lowest], true});
    visit(free & ~(1u << lowest), counted + points, worthySingles + (points > 0 ? 1 : 0), worthyGroups);
    groups_.pop_back();
  }

  const std::vector<std::string>& hand_;
  const DealJokers& deal_;
  std::vector<bool> isJoker_;
  int maxPoints_;
  std::vector<std::vector<Valid>> validByLowest_;
  std::vector<int> single_;
  std::vector<ScoredGroup> groups_;
  std::size_t held_ = 0;
  int best_ = 0;
  bool anyPure_ = false;
};

}  // namespace Velmora::Rummy::detail
