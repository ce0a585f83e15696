/*
 * Turns one line of JSON into one line of JSON, either a scored hand or an error. HandTool::answer
 * runs its checks in a fixed order: syntax, key names, value types, card codes, groups against
 * hand, and last the card counts and foldedPoints. The first check that fails ends the call
 * through refuse(). A hand that passes goes into a SeatHand, which the rule functions score, and
 * the optimizer then works from the ungrouped cards when it is asked for.
 */
#include "apps/hand_tool/HandTool.hpp"

#include "rummy/rules/MeldRules.hpp"
#include "rummy/rules/SeatHand.hpp"
#include "rummy/rules/SortCards.hpp"

#include "common/json/JsonRecord.hpp"

#include <boost/json/parse.hpp>

#include <algorithm>
#include <array>
#include <optional>

namespace Velmora::Rummy {
namespace {

// One input line.
struct HandQuery {
  std::vector<std::string> hand;
  std::optional<CardGroups> groups;
  std::vector<std::string> jokerCards;
  std::vector<std::string> papluCards;
  bool folded = false;
  int foldedPoints = 0;
  // Unset and false differ: unset takes the tool's default, false turns the optimizer off for this
  // line.
  std::optional<bool> optimize;
};
// A field added here must also go into kKeys, or answer() refuses its key as unknown.
BOOST_DESCRIBE_STRUCT(HandQuery, (), (hand, groups, jokerCards, papluCards, folded, foldedPoints, optimize))

constexpr std::array<std::string_view, 7> kKeys = {"hand",   "groups",       "jokerCards", "papluCards",
                                                   "folded", "foldedPoints", "optimize"};

struct GroupReport {
  std::vector<std::string> cards;
  int code = 0;
  std::string label;
};
BOOST_DESCRIBE_STRUCT(GroupReport, (), (cards, code, label))

struct BestReport {
  CardGroups groups;
  int points = 0;
  // Stays empty, like the two fields after it, for a 13-card hand, which has no card to discard.
  std::optional<std::string> discard;
  std::optional<CardGroups> groupsAfterDiscard;
  std::optional<int> pointsAfterDiscard;
};
BOOST_DESCRIBE_STRUCT(BestReport, (), (groups, points, discard, groupsAfterDiscard, pointsAfterDiscard))

struct HandReport {
  int line = 0;
  std::vector<GroupReport> groups;
  int total = 0;
  std::optional<BestReport> best;
};
BOOST_DESCRIBE_STRUCT(HandReport, (), (line, groups, total, best))

struct ErrorReport {
  int line = 0;
  std::string error;
};
BOOST_DESCRIBE_STRUCT(ErrorReport, (), (line, error))

// Empty when every code is a card code of exactly two characters, else what is wrong.
std::string checkCodes(const std::vector<std::string>& codes, const std::string& where) {
  // Stops at the first bad code and names its position from 0: "10H" as the fourth card of the
  // hand is reported as hand.3. The length test comes first, so isValidCardCode sees two-character
  // codes only.
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i].size() != 2 || !isValidCardCode(codes[i]))
      return where + "." + std::to_string(i) + ": \"" + codes[i] + "\" is not a card code";
  return {};
}

std::vector<std::string> sortedCodes(std::vector<std::string> codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

// What the groups hold that the hand does not, or the other way round.
std::string compareWithHand(const std::vector<std::string>& hand, const CardGroups& groups) {
  std::vector<std::string> grouped;
  for (const CardGroup& g : groups) grouped.insert(grouped.end(), g.begin(), g.end());
  // set_difference needs both ranges sorted, and it counts duplicates: with 5H twice in the hand
  // and once in the groups, one 5H ends up in missing.
  const std::vector<std::string> a = sortedCodes(hand), b = sortedCodes(grouped);
  std::vector<std::string> missing, extra;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(extra));
  if (missing.empty() && extra.empty()) return {};
  std::string why = "groups do not hold the hand's cards:";
  auto list = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& c : v) s += (s.empty() ? "" : " ") + c;
    return s;
  };
  if (!missing.empty()) why += " not grouped " + list(missing) + ";";
  if (!extra.empty()) why += " not in the hand " + list(extra) + ";";
  // Drops the last ";". At least one of the two lists was appended, because the case with both
  // empty has returned already.
  why.pop_back();
  return why;
}

// Empty when the hand could be dealt: 13 cards (14 with the card just drawn) and no card
// more often than `decks` decks hold it (one of each card and one printed joker a deck).
std::string checkDealable(const std::vector<std::string>& hand, int decks) {
  if (hand.size() != 13 && hand.size() != 14)
    return "a hand holds 13 cards (14 with the card just drawn), this one " + std::to_string(hand.size());
  const std::vector<std::string> sorted = sortedCodes(hand);
  // Sorting puts equal codes side by side, so each pass measures one run of them. With 2 decks, 5H
  // 5H 5H 6H gives end - run = 3 on the first pass and the hand is refused.
  for (auto run = sorted.begin(); run != sorted.end();) {
    const auto end = std::find_if(run, sorted.end(), [&](const std::string& c) { return c != *run; });
    if (const auto copies = end - run; copies > decks)
      return std::to_string(copies) + " copies of " + *run + ": " + std::to_string(decks) + " decks hold " +
             std::to_string(decks) + " of each card";
    run = end;
  }
  return {};
}

}  // namespace

// Each refusal goes through refuse(), which clears ok and builds the error line, so the caller
// gets one JSON object whatever the input was.
std::string HandTool::answer(std::string_view line, int lineNumber, bool& ok) {
  auto refuse = [&](std::string why) {
    ok = false;
    return tp::json::toJson(ErrorReport{lineNumber, std::move(why)});
  };
  // "\r" counts as blank, so an empty line from a file with CRLF line ends gets this message and
  // not a JSON syntax error.
  if (line.find_first_not_of(" \t\r") == std::string_view::npos) return refuse("empty line: one JSON object a line");
  boost::system::error_code error;
  // The overload with an error code reports bad syntax through it instead of throwing, so one bad
  // line does not end the tool.
  const boost::json::value parsed = boost::json::parse(line, error);
  if (error) return refuse("not JSON: " + error.message());
  if (!parsed.is_object()) return refuse("expected one JSON object a line");
  for (const auto& item : parsed.get_object())
    if (std::find(kKeys.begin(), kKeys.end(), std::string_view(item.key())) == kKeys.end())
      return refuse("unknown key \"" + std::string(item.key()) + "\"");
  std::string why;
  std::optional<HandQuery> query = tp::json::fromValue<HandQuery>(parsed, &why);
  if (!query) return refuse(why);
  // Asks for the key and not for an empty vector: an explicit "hand": [] is checked as a hand of
  // no cards and refused. Without the key the groups' cards become the hand, so the checks below
  // work on query->hand in both cases.
  if (!parsed.get_object().contains("hand")) {
    if (!query->groups) return refuse("give \"hand\", \"groups\" or both");
    for (const CardGroup& g : *query->groups) query->hand.insert(query->hand.end(), g.begin(), g.end());
  }
  for (const auto& [codes, where] : {std::pair{&query->hand, "hand"}, std::pair{&query->jokerCards, "jokerCards"},
                                     std::pair{&query->papluCards, "papluCards"}})
    if (std::string bad = checkCodes(*codes, where); !bad.empty()) return refuse(bad);
  if (query->groups) {
    for (std::size_t i = 0; i < query->groups->size(); ++i)
      if (std::string bad = checkCodes((*query->groups)[i], "groups." + std::to_string(i)); !bad.empty())
        return refuse(bad);
    // Compares contents only; the order of the cards and how they are split into groups are free.
    if (std::string bad = compareWithHand(query->hand, *query->groups); !bad.empty()) return refuse(bad);
  }
  if (std::string bad = checkDealable(query->hand, decks_); !bad.empty()) return refuse(bad);
  const bool optimize = query->optimize.value_or(optimizeByDefault_);
  if (query->foldedPoints < 0) return refuse("foldedPoints: must not be negative");

  const DealJokers deal{query->jokerCards, query->papluCards};
  SeatHand seat;
  seat.playerCards = query->hand;
  // Groups from the input are scored just as given, even when a better split exists; that one
  // shows up under best.
  seat.playerCardGroup = query->groups ? *query->groups : SortCards(query->hand);
  seat.isFolded = query->folded;
  seat.foldedPoints = query->foldedPoints;
  // Must run before the labels, the total and the report loop, which read the scored seat.
  CalculatePlayerPoints(seat, deal);
  const std::vector<std::string> labels = GetCardgroupStatus(seat);

  HandReport report;
  report.line = lineNumber;
  for (std::size_t i = 0; i < seat.playerCardGroup.size(); ++i)
    report.groups.push_back({seat.playerCardGroup[i], seat.points[i], labels[i]});
  report.total = GetTotalPoints(seat);
  if (optimize) {
    // Gets the plain hand and the deal's jokers, so neither the input's grouping nor folded and
    // foldedPoints affect the best grouping.
    const OptimizedHand best = optimizer_.optimize(query->hand, deal);
    BestReport b;
    b.groups = best.groups;
    b.points = best.points;
    // Only a hand with the drawn card has a discard to report; for 13 cards the three fields stay
    // unset.
    if (query->hand.size() == 14) {
      b.discard = best.discard;
      b.groupsAfterDiscard = best.groupsAfterDiscard;
      b.pointsAfterDiscard = best.pointsAfterDiscard;
    }
    report.best = std::move(b);
  }
  ok = true;
  return tp::json::toJson(report);
}

}  // namespace Velmora::Rummy
