#include "rummy/rules/MeldRules.hpp"

#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/GroupCode.hpp"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace Velmora::Rummy {
namespace {

// Rank indices of one group; groups of a hand are short, so they stay on the stack.
using Ranks = boost::container::small_vector<int, 16>;
using Flags = boost::container::small_vector<bool, 16>;

Flags jokerFlags(std::span<const std::string> cards, const DealJokers& jokers) {
  Flags flags;
  flags.reserve(cards.size());
  for (const std::string& card : cards) flags.push_back(jokers.isJoker(card));
  return flags;
}

bool holdsAceHigh(const Ranks& ranks) { return std::find(ranks.begin(), ranks.end(), 14) != ranks.end(); }

bool pureSequence(std::span<const std::string> cards, bool aceFlag) {
  if (cards.empty()) return false;
  const char suit = cards.front().size() >= 2 ? cards.front()[1] : '\0';
  Ranks ranks;
  for (const std::string& card : cards) {
    if (!isValidCardCode(card) || card[1] != suit) return false;
    ranks.push_back(getFaceIndex(card[0], aceFlag));
  }
  if (!aceFlag && holdsAceHigh(ranks) && pureSequence(cards, true)) return true;
  std::sort(ranks.begin(), ranks.end());
  for (std::size_t i = 1; i < ranks.size(); ++i)
    if (ranks[i] != ranks[i - 1] + 1) return false;
  return true;
}

bool impureSequence(std::span<const std::string> cards, bool aceFlag, const Flags& isJoker) {
  char suit = '\0';
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (!isJoker[i]) {
      suit = cards[i][1];
      break;
    }
  Ranks values;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (isJoker[i]) {
      values.push_back(0);
      continue;
    }
    if (!isValidCardCode(cards[i]) || cards[i][1] != suit) return false;
    values.push_back(getFaceIndex(cards[i][0], aceFlag));
  }
  if (!aceFlag && holdsAceHigh(values) && impureSequence(cards, true, isJoker)) return true;
  std::sort(values.begin(), values.end());
  int freeJokers = 0;
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    if (values[i] == 0) {
      ++freeJokers;
      continue;
    }
    const int gap = values[i + 1] - values[i];
    if (gap == 1) continue;
    if (gap == 0 || gap - 1 > freeJokers) return false;
    freeJokers -= gap - 1;
  }
  return true;
}

bool set(std::span<const std::string> cards, const Flags& isJoker) {
  char rank = '\0';
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (!isJoker[i]) {
      rank = cards[i][0];
      break;
    }
  bool seen[4] = {false, false, false, false};  // H, D, C, S; jokers need no record
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (isJoker[i]) continue;
    const std::string& card = cards[i];
    if (!isValidCardCode(card) || card[0] != rank) return false;
    const int suit = card[1] == 'H' ? 0 : card[1] == 'D' ? 1 : card[1] == 'C' ? 2 : 3;
    if (seen[suit]) return false;
    seen[suit] = true;
  }
  return true;
}

int points(std::span<const std::string> cards, const Flags& isJoker) {
  int sum = 0;
  for (std::size_t i = 0; i < cards.size(); ++i)
    if (!isJoker[i] && !cards[i].empty()) sum += std::min(getFaceIndex(cards[i][0], false), 10);
  return sum;
}

}  // namespace

int cardPoints(std::string_view code, const DealJokers& jokers) {
  if (code.empty() || jokers.isJoker(code)) return 0;
  return std::min(getFaceIndex(code[0], false), 10);
}

bool isValidPureSequence(std::span<const std::string> cards, bool aceFlag) { return pureSequence(cards, aceFlag); }

bool isValidImpureSequence(std::span<const std::string> cards, bool aceFlag, const DealJokers& jokers) {
  return impureSequence(cards, aceFlag, jokerFlags(cards, jokers));
}

bool isValidSet(std::span<const std::string> cards, const DealJokers& jokers) {
  return set(cards, jokerFlags(cards, jokers));
}

int CalcPoints(std::span<const std::string> group, const DealJokers& jokers) {
  const Flags isJoker = jokerFlags(group, jokers);
  const int p = points(group, isJoker);
  if (group.size() < 3) return makeGroupCode(GroupClass::Invalid, p);
  if (pureSequence(group, false)) return makeGroupCode(GroupClass::PureSequence, p);
  if (impureSequence(group, false, isJoker)) return makeGroupCode(GroupClass::ImpureSequence, p);
  if (set(group, isJoker)) return makeGroupCode(GroupClass::Set, p);
  return makeGroupCode(GroupClass::Invalid, p);
}

}  // namespace Velmora::Rummy
