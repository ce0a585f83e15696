#include "rummy/rules/DealJokers.hpp"

#include "rummy/rules/CardCode.hpp"

#include <cstdlib>

namespace Velmora::Rummy {
namespace {

bool isPrintedJoker(std::string_view code) { return code.size() >= 2 && code[0] == 'J' && code[1] == 'J'; }

// Neighbours in the circular rank order: indices (ace high) one apart, and the ace beside the two.
bool circularNeighbours(int a, int b) {
  if (std::abs(a - b) == 1) return true;
  return (a == 14 && b == 2) || (a == 2 && b == 14);
}

}  // namespace

bool isJoker(std::string_view code, const std::vector<std::string>& jokerCards,
             const std::vector<std::string>& papluCards) {
  if (!isValidCardCode(code)) return false;
  if (isPrintedJoker(code)) return true;
  for (std::size_t position = 0; position < jokerCards.size(); ++position) {
    const std::string& entry = jokerCards[position];
    if (isPrintedJoker(entry) || !isValidCardCode(entry)) continue;
    if (position < 2) {
      if (code[0] == entry[0]) return true;
    } else if (code[1] == entry[1] &&
               circularNeighbours(getFaceIndex(code[0], false), getFaceIndex(entry[0], false))) {
      return true;
    }
  }
  for (const std::string& paplu : papluCards)
    if (paplu.size() >= 2 && paplu[0] == code[0] && paplu[1] == code[1]) return true;
  return false;
}

}  // namespace Velmora::Rummy
