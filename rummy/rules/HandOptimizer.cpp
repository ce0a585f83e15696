#include "rummy/rules/HandOptimizer.hpp"

#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/HandScore.hpp"
#include "rummy/rules/MeldRules.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

// How the search works.
//
// Scoring, read off the seat's total: with life (a pure sequence and a second sequence)
// a grouping costs the points of the cards outside valid groups; without life it costs
// the points of the non-joker cards outside pure sequences. Cards outside valid groups
// can always stand alone, so a grouping is a choice of disjoint valid groups.
//
// The search therefore runs twice over masks of card "slots" (cards sorted by suit and
// rank, copies of one code side by side; a group always takes the lowest free copy):
//  * the life search picks the first pure sequence over the actual cards (a wild card may
//    stand as itself), then covers the non-jokers that remain with runs and sets that
//    need some number of jokers, the jokers being a count; one of them must be a sequence
//    (three spare jokers make one too);
//  * the no-life search covers cards with pure sequences only.
// Each state (mask, jokers left, sequence still needed) is solved once, branching on its
// lowest card: left alone, discarded (14 cards: one card leaves the hand for free), or put
// in one of the groups whose lowest card it is. A state keeps two values, without and with
// the free discard, so the 14-card answer and the best discard come from one search.
// The groups built at the end are scored again by the seat's own rules.

namespace Velmora::Rummy {
namespace {

constexpr int kInf = 10000;
constexpr int kCodes = 52;  // suit * 13 + rank - 1, the ace as rank 1
constexpr std::array<char, 4> kSuitChars = {'H', 'D', 'C', 'S'};

int suitIndex(char suit) {
  return static_cast<int>(std::find(kSuitChars.begin(), kSuitChars.end(), suit) - kSuitChars.begin());
}
int codeKey(int suit, int rank) { return suit * 13 + rank - 1; }
int suitOfKey(int key) { return key / 13; }
int rankOfKey(int key) { return key % 13 + 1; }
std::string codeText(int key) {
  return getFaceName(rankOfKey(key)) + kSuitChars[static_cast<std::size_t>(suitOfKey(key))];
}

// One candidate group over the slots of a space.
struct Meld {
  std::uint32_t first = 0;    // the lowest slot of each of its codes
  std::uint32_t doubled = 0;  // those slots of `first` whose code has a second copy
  std::uint8_t need = 0;      // jokers it needs besides its cards
  bool isSequence = false;
  std::uint8_t size = 0;
  std::array<std::uint8_t, HandOptimizer::kMaxCards> codes{};
};

// The cards one search works on, as slots, and the groups that can be made of them.
struct Space {
  int slots = 0;
  std::array<std::uint16_t, kCodes> slotsOf{};
  std::array<std::uint8_t, HandOptimizer::kMaxCards> codeOf{};
  std::array<std::uint8_t, HandOptimizer::kMaxCards> pointsOf{};
  bool manyCopies = false;  // a code with more than two copies: take copies one by one
  std::vector<Meld> melds;  // ordered by lowest code
  std::array<std::uint16_t, kCodes + 1> meldStart{};

  // Lays out `count[key]` copies of every code, `points[key]` each.
  void layOut(const std::array<int, kCodes>& count, const std::array<int, kCodes>& points) {
    slots = 0;
    manyCopies = false;
    melds.clear();
    for (int key = 0; key < kCodes; ++key) {
      slotsOf[key] = 0;
      if (count[key] > 2) manyCopies = true;
      for (int copy = 0; copy < count[key]; ++copy) {
        slotsOf[key] |= static_cast<std::uint16_t>(1u << slots);
        codeOf[slots] = static_cast<std::uint8_t>(key);
        pointsOf[slots] = static_cast<std::uint8_t>(points[key]);
        ++slots;
      }
    }
  }
  [[nodiscard]] std::uint32_t fullMask() const { return (1u << slots) - 1; }
  [[nodiscard]] bool has(int suit, int rank) const { return slotsOf[codeKey(suit, rank)] != 0; }

  void addMeld(const std::vector<int>& keys, int need, bool isSequence) {
    Meld m;
    m.need = static_cast<std::uint8_t>(need);
    m.isSequence = isSequence;
    m.size = static_cast<std::uint8_t>(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::uint32_t all = slotsOf[keys[i]];
      const std::uint32_t lowest = all & (~all + 1);
      m.first |= lowest;
      if (all != lowest) m.doubled |= lowest;
      m.codes[i] = static_cast<std::uint8_t>(keys[i]);
    }
    melds.push_back(m);
  }
  void closeCode(int key) { meldStart[key + 1] = static_cast<std::uint16_t>(melds.size()); }

  // Takes the lowest free copy of each code of `m` out of `mask`; false when one is missing.
  [[nodiscard]] bool take(const Meld& m, std::uint32_t& mask) const {
    if (!manyCopies) {
      const std::uint32_t missing = m.first & ~mask;
      if ((missing & ~m.doubled) != 0) return false;
      const std::uint32_t seconds = missing << 1;
      if ((seconds & ~mask) != 0) return false;
      mask &= ~((m.first & mask) | seconds);
      return true;
    }
    for (std::uint8_t i = 0; i < m.size; ++i) {
      const std::uint32_t free = mask & slotsOf[m.codes[i]];
      if (free == 0) return false;
      mask ^= free & (~free + 1);
    }
    return true;
  }
};

struct Value {
  int without = kInf;  // no card discarded
  int with = kInf;     // one card discarded for free (14-card hands)
};

// What one traced search chose.
struct Plan {
  std::vector<const Meld*> melds;
  std::vector<int> alone;      // slots left as single cards
  int discardSlot = -1;        // the slot discarded, or
  bool discardJoker = false;   // a spare joker discarded
  bool jokerSequence = false;  // the needed sequence is made of spare jokers
};

}  // namespace

struct HandOptimizer::Search {
  struct Entry {
    std::uint32_t key = 0;
    std::uint32_t stamp = 0;
    std::int16_t without = 0;
    std::int16_t with = 0;
  };
  std::vector<Entry> table = std::vector<Entry>(4096);
  std::uint32_t stamp = 0;
  std::size_t used = 0;
  bool withDiscard = false;

  Space rest;       // the non-jokers, for the life search
  Space pure;       // non-jokers and wild cards as themselves, for pure sequences
  int jokers = 0;   // every joker of the hand
  int printed = 0;  // printed jokers ("JJ"), which never stand in a pure sequence
  std::array<int, kCodes> naturals{};
  std::array<int, kCodes> wilds{};

  // The groups of the best hand that opens with the pure sequence `first` (the life), its
  // jokers spread over the melds the traced search chose; `discard` receives the card the
  // with-discard value drops.
  CardGroups groupsWithLife(const Meld& first, bool withDiscardValue, std::string* discard);
  // The groups of the best hand without a life: pure sequences and single cards, printed
  // jokers alone.
  CardGroups groupsWithoutLife(bool withDiscardValue, std::string* discard);

  void startHand() {
    if (++stamp == 0) {
      for (Entry& e : table) e.stamp = 0;
      stamp = 1;
    }
    used = 0;
  }

  Entry* find(std::uint32_t key, bool& found) {
    const std::size_t mask = table.size() - 1;
    std::size_t at = (key * 0x9E3779B1u) & mask;
    while (true) {
      Entry& e = table[at];
      if (e.stamp != stamp) {
        found = false;
        return &e;
      }
      if (e.key == key) {
        found = true;
        return &e;
      }
      at = (at + 1) & mask;
    }
  }

  void grow() {
    std::vector<Entry> old = std::move(table);
    table.assign(old.size() * 2, Entry{});
    for (const Entry& e : old) {
      if (e.stamp != stamp) continue;
      bool found = false;
      *find(e.key, found) = e;
    }
  }

  static Value base(int spare, bool need) {
    Value v;
    v.without = need && spare < 3 ? kInf : 0;
    if (spare >= 1) v.with = need && spare - 1 < 3 ? kInf : 0;
    return v;
  }

  Value solve(const Space& space, int spaceId, std::uint32_t mask, int spare, bool need) {
    if (mask == 0) return base(spare, need);
    const std::uint32_t key = mask | static_cast<std::uint32_t>(spare) << 16 | static_cast<std::uint32_t>(need) << 21 |
                              static_cast<std::uint32_t>(spaceId) << 22;
    bool found = false;
    if (Entry* e = find(key, found); found) return {e->without, e->with};

    const int slot = std::countr_zero(mask);
    const int points = space.pointsOf[slot];
    const Value alone = solve(space, spaceId, mask & (mask - 1), spare, need);
    Value best{std::min(kInf, points + alone.without), kInf};
    if (withDiscard) best.with = std::min({kInf, alone.without, points + alone.with});
    const int code = space.codeOf[slot];
    for (int i = space.meldStart[code]; i < space.meldStart[code + 1]; ++i) {
      if (best.without == 0 && (!withDiscard || best.with == 0)) break;
      const Meld& m = space.melds[static_cast<std::size_t>(i)];
      std::uint32_t left = mask;
      if (m.need > spare || !space.take(m, left)) continue;
      const Value v = solve(space, spaceId, left, spare - m.need, need && !m.isSequence);
      best.without = std::min(best.without, v.without);
      best.with = std::min(best.with, v.with);
    }

    if (++used * 2 > table.size()) grow();
    Entry* e = find(key, found);
    *e = Entry{key, stamp, static_cast<std::int16_t>(best.without), static_cast<std::int16_t>(best.with)};
    return best;
  }

  // Walks the solved states again and records the choices that reach `target`.
  void trace(const Space& space, int spaceId, std::uint32_t mask, int spare, bool need, bool discard, Plan& plan) {
    while (mask != 0) {
      const Value here = solve(space, spaceId, mask, spare, need);
      const int target = discard ? here.with : here.without;
      const int slot = std::countr_zero(mask);
      const int points = space.pointsOf[slot];
      const std::uint32_t next = mask & (mask - 1);
      const Value alone = solve(space, spaceId, next, spare, need);
      if (discard && alone.without == target) {
        plan.discardSlot = slot;
        discard = false;
        mask = next;
        continue;
      }
      if (points + (discard ? alone.with : alone.without) == target) {
        plan.alone.push_back(slot);
        mask = next;
        continue;
      }
      bool moved = false;
      const int code = space.codeOf[slot];
      for (int i = space.meldStart[code]; i < space.meldStart[code + 1] && !moved; ++i) {
        const Meld& m = space.melds[static_cast<std::size_t>(i)];
        std::uint32_t left = mask;
        if (m.need > spare || !space.take(m, left)) continue;
        const bool stillNeed = need && !m.isSequence;
        const Value v = solve(space, spaceId, left, spare - m.need, stillNeed);
        if ((discard ? v.with : v.without) != target) continue;
        plan.melds.push_back(&m);
        mask = left;
        spare -= m.need;
        need = stillNeed;
        moved = true;
      }
      if (!moved) throw std::logic_error("hand optimizer: traced state has no matching choice");
    }
    plan.discardJoker = discard;
    plan.jokerSequence = need;
  }

  void buildSpaces(int maxJokers) {
    std::array<int, kCodes> points{};
    for (int key = 0; key < kCodes; ++key) points[key] = std::min(rankOfKey(key) == 1 ? 14 : rankOfKey(key), 10);
    rest.layOut(naturals, points);
    std::array<int, kCodes> both{};
    std::array<int, kCodes> purePoints{};
    for (int key = 0; key < kCodes; ++key) {
      both[key] = naturals[key] + wilds[key];
      purePoints[key] = naturals[key] > 0 ? points[key] : 0;
    }
    pure.layOut(both, purePoints);

    std::vector<int> keys;
    for (int key = 0; key < kCodes; ++key) {
      const int suit = suitOfKey(key), rank = rankOfKey(key);
      if (naturals[key] > 0) addRestMelds(suit, rank, maxJokers, keys);
      rest.closeCode(key);
      if (pure.slotsOf[key] != 0) addPureMelds(suit, rank, keys);
      pure.closeCode(key);
    }
  }

  // Runs with this card lowest (and, for an ace, ace-high runs), then sets.
  void addRestMelds(int suit, int rank, int maxJokers, std::vector<int>& keys) {
    keys.assign(1, codeKey(suit, rank));
    extendUp(suit, rank, 0, maxJokers, keys);
    if (rank == 1) extendDown(suit, 14, 0, maxJokers, keys);
    std::array<int, 3> others{};
    int count = 0;
    for (int s = suit + 1; s < 4; ++s)
      if (rest.has(s, rank)) others[static_cast<std::size_t>(count++)] = codeKey(s, rank);
    for (int pick = 1; pick < (1 << count); ++pick) {
      keys.assign(1, codeKey(suit, rank));
      for (int i = 0; i < count; ++i)
        if (pick & (1 << i)) keys.push_back(others[static_cast<std::size_t>(i)]);
      const int need = std::max(0, 3 - static_cast<int>(keys.size()));
      if (need <= maxJokers) rest.addMeld(keys, need, false);
    }
  }

  void addRun(const std::vector<int>& keys, int gaps, int maxJokers) {
    const int need = std::max(gaps, 3 - static_cast<int>(keys.size()));
    if (need <= maxJokers) rest.addMeld(keys, need, true);
  }

  void extendUp(int suit, int top, int gaps, int maxJokers, std::vector<int>& keys) {
    addRun(keys, gaps, maxJokers);
    for (int next = top + 1; next <= 13 && gaps + (next - top - 1) <= maxJokers; ++next) {
      if (!rest.has(suit, next)) continue;
      keys.push_back(codeKey(suit, next));
      extendUp(suit, next, gaps + (next - top - 1), maxJokers, keys);
      keys.pop_back();
    }
  }

  // Ace-high runs: the ace (already in `keys`) counts as 14 and lower cards join below.
  void extendDown(int suit, int bottom, int gaps, int maxJokers, std::vector<int>& keys) {
    if (keys.size() >= 2) addRun(keys, gaps, maxJokers);
    for (int next = bottom - 1; next >= 2 && gaps + (bottom - next - 1) <= maxJokers; --next) {
      if (!rest.has(suit, next)) continue;
      keys.push_back(codeKey(suit, next));
      extendDown(suit, next, gaps + (bottom - next - 1), maxJokers, keys);
      keys.pop_back();
    }
  }

  // Pure sequences with this card lowest: consecutive ranks up, and for an ace down from 14.
  void addPureMelds(int suit, int rank, std::vector<int>& keys) {
    keys.assign(1, codeKey(suit, rank));
    for (int next = rank + 1; next <= 13 && pure.has(suit, next); ++next) {
      keys.push_back(codeKey(suit, next));
      if (keys.size() >= 3) pure.addMeld(keys, 0, true);
    }
    if (rank != 1) return;
    keys.assign(1, codeKey(suit, 1));
    for (int next = 13; next >= 2 && pure.has(suit, next); --next) {
      keys.push_back(codeKey(suit, next));
      if (keys.size() >= 3) pure.addMeld(keys, 0, true);
    }
  }
};

namespace {

// Orders a sequence's codes by rank, the ace high when the king is there.
void orderRun(CardGroup& group) {
  const bool aceHigh = std::any_of(group.begin(), group.end(), [](const std::string& c) { return c[0] == 'K'; });
  std::stable_sort(group.begin(), group.end(), [&](const std::string& a, const std::string& b) {
    return getFaceIndex(a[0], !aceHigh) < getFaceIndex(b[0], !aceHigh);
  });
}

int scoreGroups(const CardGroups& groups, const DealJokers& deal, std::size_t cards, int maxPoints) {
  std::vector<ScoredGroup> scored;
  scored.reserve(groups.size());
  for (const CardGroup& g : groups) scored.push_back({CalcPoints(g, deal), g.size() == 1});
  return handTotal(scored, cards == 14, maxPoints);
}

}  // namespace

// Replays the search for `first` with the same choices, this time keeping them.
CardGroups HandOptimizer::Search::groupsWithLife(const Meld& first, bool withDiscardValue, std::string* discard) {
  CardGroups groups;
  Plan plan;
  std::vector<std::string> spare;  // jokers not standing as themselves
  std::array<int, kCodes> wildsLeft = wilds;
  std::uint32_t mask = rest.fullMask();
  CardGroup run;
  for (std::uint8_t i = 0; i < first.size; ++i) {
    const int key = first.codes[i];
    run.push_back(codeText(key));
    if (naturals[static_cast<std::size_t>(key)] > 0) {
      const std::uint32_t free = mask & rest.slotsOf[key];
      mask ^= free & (~free + 1);
    } else {
      --wildsLeft[static_cast<std::size_t>(key)];
    }
  }
  orderRun(run);
  groups.push_back(std::move(run));
  for (int key = 0; key < kCodes; ++key)
    for (int c = 0; c < wildsLeft[static_cast<std::size_t>(key)]; ++c) spare.push_back(codeText(key));
  spare.insert(spare.end(), static_cast<std::size_t>(printed), "JJ");
  trace(rest, 0, mask, static_cast<int>(spare.size()), true, withDiscardValue, plan);
  const std::size_t restStart = groups.size();
  for (const Meld* m : plan.melds) {
    CardGroup g;
    for (std::uint8_t i = 0; i < m->size; ++i) g.push_back(codeText(m->codes[i]));
    if (m->isSequence) orderRun(g);
    for (int j = 0; j < m->need; ++j) {
      g.push_back(spare.back());
      spare.pop_back();
    }
    groups.push_back(std::move(g));
  }
  for (int slot : plan.alone) groups.push_back({codeText(rest.codeOf[static_cast<std::size_t>(slot)])});
  if (plan.discardSlot >= 0) *discard = codeText(rest.codeOf[static_cast<std::size_t>(plan.discardSlot)]);
  if (plan.discardJoker) {
    *discard = spare.back();
    spare.pop_back();
  }
  if (plan.jokerSequence) {
    groups.push_back(spare);
  } else if (!plan.melds.empty()) {
    CardGroup& host = groups[restStart];  // jokers added to a run or set keep it valid
    host.insert(host.end(), spare.begin(), spare.end());
  } else {
    for (std::string& joker : spare) groups.push_back({std::move(joker)});
  }
  return groups;
}

CardGroups HandOptimizer::Search::groupsWithoutLife(bool withDiscardValue, std::string* discard) {
  CardGroups groups;
  Plan plan;
  trace(pure, 1, pure.fullMask(), printed, false, withDiscardValue, plan);
  for (const Meld* m : plan.melds) {
    CardGroup g;
    for (std::uint8_t i = 0; i < m->size; ++i) g.push_back(codeText(m->codes[i]));
    orderRun(g);
    groups.push_back(std::move(g));
  }
  for (int slot : plan.alone) groups.push_back({codeText(pure.codeOf[static_cast<std::size_t>(slot)])});
  if (plan.discardSlot >= 0) *discard = codeText(pure.codeOf[static_cast<std::size_t>(plan.discardSlot)]);
  int printedLeft = printed;
  if (plan.discardJoker) {
    *discard = "JJ";
    --printedLeft;
  }
  for (int j = 0; j < printedLeft; ++j) groups.push_back({"JJ"});
  return groups;
}

HandOptimizer::HandOptimizer() : search_(std::make_unique<Search>()) {}
HandOptimizer::~HandOptimizer() = default;

OptimizedHand HandOptimizer::optimize(std::span<const std::string> hand, const DealJokers& deal, int maxPoints) {
  if (hand.size() > kMaxCards)
    throw std::invalid_argument("a hand holds at most " + std::to_string(kMaxCards) + " cards, not " +
                                std::to_string(hand.size()));
  Search& s = *search_;
  s.naturals.fill(0);
  s.wilds.fill(0);
  s.jokers = 0;
  s.printed = 0;
  const std::uint64_t wild = deal.wildCards();
  for (const std::string& code : hand) {
    if (!isValidCardCode(code)) throw std::invalid_argument("\"" + code + "\" is not a card code");
    if (code[0] == 'J' && code[1] == 'J') {
      ++s.jokers;
      ++s.printed;
      continue;
    }
    const int key = codeKey(suitIndex(code[1]), getFaceIndex(code[0], true));
    if (((wild >> wildCardBit(code)) & 1) != 0) {
      ++s.jokers;
      ++s.wilds[static_cast<std::size_t>(key)];
    } else {
      ++s.naturals[static_cast<std::size_t>(key)];
    }
  }
  s.withDiscard = hand.size() == 14;
  s.startHand();
  s.buildSpaces(s.jokers);

  // No life: pure sequences only; printed jokers are the spare cards.
  const Value noLife = s.solve(s.pure, 1, s.pure.fullMask(), s.printed, false);
  // Life: the best first pure sequence for each of the two values.
  Value life;
  std::array<const Meld*, 2> firstPure{nullptr, nullptr};
  for (const Meld& m : s.pure.melds) {
    std::uint32_t mask = s.rest.fullMask();
    int wildsUsed = 0;
    for (std::uint8_t i = 0; i < m.size; ++i) {
      const int key = m.codes[i];
      if (s.naturals[static_cast<std::size_t>(key)] > 0) {
        const std::uint32_t free = mask & s.rest.slotsOf[key];
        mask ^= free & (~free + 1);
      } else {
        ++wildsUsed;
      }
    }
    const Value v = s.solve(s.rest, 0, mask, s.jokers - wildsUsed, true);
    if (v.without < life.without) life.without = v.without, firstPure[0] = &m;
    if (v.with < life.with) life.with = v.with, firstPure[1] = &m;
  }

  // One traced choice: the life when it is at least as good as none and one was found.
  auto build = [&](bool withDiscardValue, std::string* discard) {
    const std::size_t which = withDiscardValue ? 1 : 0;
    const bool lifeIsBetter = withDiscardValue ? life.with <= noLife.with : life.without <= noLife.without;
    if (lifeIsBetter && firstPure[which] != nullptr)
      return s.groupsWithLife(*firstPure[which], withDiscardValue, discard);
    return s.groupsWithoutLife(withDiscardValue, discard);
  };

  OptimizedHand result;
  if (!s.withDiscard) {
    result.groups = build(false, nullptr);
    result.points = scoreGroups(result.groups, deal, hand.size(), maxPoints);
    return result;
  }
  result.groupsAfterDiscard = build(true, &result.discard);
  result.pointsAfterDiscard = scoreGroups(result.groupsAfterDiscard, deal, hand.size() - 1, maxPoints);
  if (std::min(life.with, noLife.with) == 0) {
    result.groups = result.groupsAfterDiscard;
    result.groups.push_back({result.discard});
  } else {
    result.groups = build(false, nullptr);
  }
  result.points = scoreGroups(result.groups, deal, hand.size(), maxPoints);
  return result;
}

}  // namespace Velmora::Rummy
