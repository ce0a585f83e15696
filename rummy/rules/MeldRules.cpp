/*
 * Classifies a card group as a pure sequence, an impure sequence, a set or invalid, and packs that
 * class with the group's points into one code. The card strings are first turned into per-card
 * facts, which the internal tests share, so CalcPoints can try all three without reading the codes
 * again. The isValid functions wrap the same tests for callers that need only one answer.
 */
#include "rummy/rules/MeldRules.hpp"

#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/GroupCode.hpp"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace Velmora::Rummy {
namespace {

// What the group tests read of one card, worked out once per call.
struct Facts {
  bool valid = false;  // a card code (rank and suit, or "JJ")
  bool joker = false;
  char rank = '\0';
  char suit = '\0';
};
using GroupFacts = boost::container::small_vector<Facts, 16>;
using Ranks = boost::container::small_vector<int, 16>;

// With null `jokers` no card is flagged as a joker, so wild cards stand for themselves.
GroupFacts factsOf(std::span<const std::string> cards, const DealJokers* jokers) {
  const std::uint64_t wild = jokers != nullptr ? jokers->wildCards() : 0;
  GroupFacts facts;
  facts.reserve(cards.size());
  for (const std::string& card : cards) {
    Facts f;
    f.valid = isValidCardCode(card);
    if (f.valid) {
      f.rank = card[0];
      f.suit = card[1];
      const int bit = wildCardBit(card);
      // A valid code without a bit in the wild mask gets a negative index and is a joker in every
      // deal. Testing the sign first also keeps the shift count from being negative.
      f.joker = jokers != nullptr && (bit < 0 || ((wild >> bit) & 1) != 0);
    }
    facts.push_back(f);
  }
  return facts;
}

bool holdsAceHigh(const Ranks& ranks) { return std::find(ranks.begin(), ranks.end(), 14) != ranks.end(); }

bool pureSequence(const GroupFacts& cards, bool aceFlag) {
  if (cards.empty()) return false;
  const char suit = cards.front().suit;
  Ranks ranks;
  for (const Facts& card : cards) {
    if (!card.valid || card.suit != suit) return false;
    ranks.push_back(getFaceIndex(card.rank, aceFlag));
  }
  // With an ace present the low reading is tried first, since A, 2, 3 would read as 14, 2, 3 below
  // and fail. The retry passes true, so it cannot recurse again. Q, K, A fails low and then passes
  // as 12, 13, 14.
  if (!aceFlag && holdsAceHigh(ranks) && pureSequence(cards, true)) return true;
  std::sort(ranks.begin(), ranks.end());
  for (std::size_t i = 1; i < ranks.size(); ++i)
    if (ranks[i] != ranks[i - 1] + 1) return false;
  return true;
}

bool impureSequence(const GroupFacts& cards, bool aceFlag) {
  char suit = '\0';
  for (const Facts& card : cards)
    if (!card.joker) {
      suit = card.suit;
      break;
    }
  Ranks values;
  for (const Facts& card : cards) {
    if (card.joker) {
      // Zero sorts before every rank, so all jokers are counted before the first gap is measured.
      values.push_back(0);
      continue;
    }
    if (!card.valid || card.suit != suit) return false;
    values.push_back(getFaceIndex(card.rank, aceFlag));
  }
  if (!aceFlag && holdsAceHigh(values) && impureSequence(cards, true)) return true;
  std::sort(values.begin(), values.end());
  int freeJokers = 0;
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    if (values[i] == 0) {
      ++freeJokers;
      continue;
    }
    const int gap = values[i + 1] - values[i];
    if (gap == 1) continue;
    // A gap of 0 is a repeated rank, which no joker can mend. 5 and 8 with two jokers sort to 0,
    // 0, 5, 8: the gap of 3 uses both jokers and passes, while with one joker it fails.
    if (gap == 0 || gap - 1 > freeJokers) return false;
    freeJokers -= gap - 1;
  }
  return true;
}

bool set(const GroupFacts& cards) {
  char rank = '\0';
  for (const Facts& card : cards)
    if (!card.joker) {
      rank = card.rank;
      break;
    }
  bool seen[4] = {false, false, false, false};  // H, D, C, S; jokers need no record
  for (const Facts& card : cards) {
    if (card.joker) continue;
    if (!card.valid || card.rank != rank) return false;
    const int suit = card.suit == 'H' ? 0 : card.suit == 'D' ? 1 : card.suit == 'C' ? 2 : 3;
    // The shoe holds two copies of each card, so the same suit can turn up twice.
    if (seen[suit]) return false;
    seen[suit] = true;
  }
  return true;
}

}  // namespace

int cardPoints(std::string_view code, const DealJokers& jokers) {
  if (code.empty() || jokers.isJoker(code)) return 0;
  return std::min(getFaceIndex(code[0], false), 10);
}

bool isValidPureSequence(std::span<const std::string> cards, bool aceFlag) {
  return pureSequence(factsOf(cards, nullptr), aceFlag);
}

bool isValidImpureSequence(std::span<const std::string> cards, bool aceFlag, const DealJokers& jokers) {
  return impureSequence(factsOf(cards, &jokers), aceFlag);
}

bool isValidSet(std::span<const std::string> cards, const DealJokers& jokers) { return set(factsOf(cards, &jokers)); }

int CalcPoints(std::span<const std::string> group, const DealJokers& jokers) {
  const GroupFacts facts = factsOf(group, &jokers);
  int p = 0;
  // Points are summed whatever the class turns out to be: 4, 5, 6 with 5 wild gives 4 + 0 + 6 =
  // 10.
  for (std::size_t i = 0; i < group.size(); ++i)
    if (!facts[i].joker && !group[i].empty()) p += std::min(getFaceIndex(group[i][0], false), 10);
  if (group.size() < 3) return makeGroupCode(GroupClass::Invalid, p);
  // The pure test ignores the joker flag, so a wild card in its natural place keeps the sequence
  // pure. It has to run before the impure test, which would accept the same cards.
  if (pureSequence(facts, false)) return makeGroupCode(GroupClass::PureSequence, p);
  if (impureSequence(facts, false)) return makeGroupCode(GroupClass::ImpureSequence, p);
  if (set(facts)) return makeGroupCode(GroupClass::Set, p);
  return makeGroupCode(GroupClass::Invalid, p);
}

}  // namespace Velmora::Rummy
