#pragma once
// How a computer player chooses its moves: from what its own seat sees (its hand, the top of
// the open pile, the deal's jokers), with the table's hand optimizer. It never sees the
// closed deck or another hand, so it only ever proposes moves a person at that seat could.
// Thread safety: main thread only (the optimizer keeps scratch memory).

#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/DealJokers.hpp"
#include "rummy/rules/HandOptimizer.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tp::table {

// What one seat knows when it has to act.
struct BotView {
  std::vector<std::string> hand;
  std::string openTop;  // "" when the pile is empty
  Velmora::Rummy::DealJokers jokers;
  bool firstTurn = false;
  bool jodiAvailable = false;
};

struct BotDiscard {
  std::string card;
  bool finish = false;                     // a finish with the rest declared
  Velmora::Rummy::CardGroups groupsAfter;  // the 13 left, grouped
};

class BotPolicy {
 public:
  explicit BotPolicy(int firstDropPoints) : firstDropPoints_(firstDropPoints) {}

  // At the start of a first turn: drop at once?
  [[nodiscard]] bool dropsAtFirstTurn(const BotView& view);
  // With 13 cards: take the open top (false: the closed deck).
  [[nodiscard]] bool drawsOpenTop(const BotView& view);
  // With 14 cards: the discard, or a finish when the rest is a valid show.
  [[nodiscard]] BotDiscard discard(const BotView& view);
  // The grouping to show with 13 cards.
  [[nodiscard]] Velmora::Rummy::CardGroups declaration(const BotView& view);

 private:
  int firstDropPoints_;
  Velmora::Rummy::HandOptimizer optimizer_;
};

}  // namespace tp::table
