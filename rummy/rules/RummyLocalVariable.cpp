/*
 * Puts the changeable table-wide rule values back to their declared initial values.
 */
#include "rummy/rules/RummyLocalVariable.hpp"

namespace Velmora::Rummy {

void RummyLocalVariable::reset() {
  isPoolRummy = false;
  isDealRummy = false;
  FirstFoldPoints = 20;
  LateFoldPoints = 40;
  PlayerCnt = 0;
}

}  // namespace Velmora::Rummy
