#pragma once
// Table-wide rule values, shared by every open table; the last table information or
// table update to arrive sets them for all.
// Thread safety: main thread only (MaxPoints and DeckCount never change and may be read
// from any thread).

namespace Velmora::Rummy {

class RummyLocalVariable {
 public:
  static inline bool isPoolRummy = false;
  static inline bool isDealRummy = false;
  static constexpr int MaxPoints = 80;  // cap of a hand's total
  static inline int FirstFoldPoints = 20;
  static inline int LateFoldPoints = 40;
  static inline int PlayerCnt = 0;
  static constexpr int DeckCount = 2;  // copies of each card in the shoe

  // Back to the initial values (tests, and a fresh session).
  static void reset();
};

}  // namespace Velmora::Rummy
