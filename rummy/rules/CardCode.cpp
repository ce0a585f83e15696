/*
 * Undoes getFaceIndex under either ace flag; the index is not range-checked, so 0 gives "0".
 */
#include "rummy/rules/CardCode.hpp"

namespace Velmora::Rummy {

std::string getFaceName(int index) {
  switch (index) {
    case 1:
    case 14:
      return "A";
    case 10:
      return "T";
    case 11:
      return "J";
    case 12:
      return "Q";
    case 13:
      return "K";
    default:
      return std::to_string(index);
  }
}

}  // namespace Velmora::Rummy
