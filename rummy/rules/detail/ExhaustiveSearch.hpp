#pragma once
// The plain reference the hand optimizer is checked against (tests and benchmark only).
// It tries every grouping: every subset of three or more cards that the group test calls
// valid, combined in every disjoint way, the other cards alone; each grouping is scored
// by the seat's own total. Leaving out groupings with invalid groups of two or more cards
// loses nothing: splitting such a group into single cards changes no class and no life,
// keeps the sum of points, and only adds candidates for the 14-card set-aside.
// Thread safety: pure functions.

#include "rummy/rules/DealJokers.hpp"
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
  }

  [[nodiscard]] ExhaustiveResult run() {
    const std::uint32_t all = (1u << hand_.size()) - 1;
    ExhaustiveResult result;
    result.points = best(all, hand_.size());
    if (hand_.size() == 14) {
      result.pointsAfterDiscard = maxPoints_;
      for (std::size_t x = 0; x < hand_.size(); ++x) {
        // Two copies of one code are interchangeable: discarding either is the same.
        if (std::find(hand_.begin(), hand_.begin() + static_cast<std::ptrdiff_t>(x), hand_[x]) !=
            hand_.begin() + static_cast<std::ptrdiff_t>(x))
          continue;
        result.pointsAfterDiscard = std::min(result.pointsAfterDiscard, best(all & ~(1u << x), 13));
      }
    }
    return result;
  }

  // The lowest total of the cards in `cards`, held as a hand of `held` cards.
  [[nodiscard]] int best(std::uint32_t cards, std::size_t held) {
    best_ = maxPoints_;
    held_ = held;
    groups_.clear();
    visit(cards);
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

  // Decides the lowest card still free: alone, or in any valid group of free cards.
  void visit(std::uint32_t free) {
    if (best_ == 0) return;  // no total is below 0
    if (free == 0) {
      best_ = std::min(best_, handTotal(groups_, held_ == 14, maxPoints_));
      return;
    }
    const std::size_t lowest = static_cast<std::size_t>(std::countr_zero(free));
    groups_.push_back({single_[lowest], true});
    visit(free & ~(1u << lowest));
    groups_.pop_back();
    for (const Valid& v : validByLowest_[lowest]) {
      if ((v.mask & ~free) != 0) continue;
      groups_.push_back({v.code, false});
      visit(free & ~v.mask);
      groups_.pop_back();
    }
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
};

}  // namespace Velmora::Rummy::detail
