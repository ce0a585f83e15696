#include "rummy/rules/CardCode.hpp"

namespace Velmora::Rummy {

int getFaceIndex(char face, bool aceFlag) {
  switch (face) {
    case 'A': return aceFlag ? 1 : 14;
    case 'T': return 10;
    case 'J': return 11;
    case 'Q': return 12;
    case 'K': return 13;
    default: break;
  }
  if (face >= '2' && face <= '9') return face - '0';
  return 0;
}

std::string getFaceName(int index) {
  switch (index) {
    case 1:
    case 14: return "A";
    case 10: return "T";
    case 11: return "J";
    case 12: return "Q";
    case 13: return "K";
    default: return std::to_string(index);
  }
}

bool isSuitChar(char suit) { return suit == 'H' || suit == 'D' || suit == 'C' || suit == 'S'; }

bool isValidCardCode(std::string_view code) {
  if (code.size() < 2) return false;
  if (code[0] == 'J' && code[1] == 'J') return true;
  return getFaceIndex(code[0], false) != 0 && isSuitChar(code[1]);
}

}  // namespace Velmora::Rummy
