#pragma once
// The hand tool's work on one input line: read a hand as JSON, check it, and write the
// groups' codes and labels, the total and, when asked, the optimizer's grouping.
// Thread safety: one instance per thread (it keeps the optimizer's scratch memory).

#include "rummy/rules/HandOptimizer.hpp"

#include <string>
#include <string_view>

namespace Velmora::Rummy {

class HandTool {
 public:
  // `decks`: how many decks the table deals from (each one copy of every card and one
  // printed joker); a hand with more copies of a card is refused.
  explicit HandTool(bool optimizeByDefault, int decks = 2) : optimizeByDefault_(optimizeByDefault), decks_(decks) {}

  // The JSON answer to one input line (an empty line too); `ok` is cleared when the line
  // was refused: not JSON, unknown keys, bad codes, not 13 or 14 cards, more copies of a
  // card than the decks hold.
  [[nodiscard]] std::string answer(std::string_view line, int lineNumber, bool& ok);

 private:
  bool optimizeByDefault_;
  int decks_;
  HandOptimizer optimizer_;
};

}  // namespace Velmora::Rummy
