/*
 * Runs one rummy table from the first arrival to the closing of the room. Messages enter through
 * receive(), which checks the sender and passes moves to the try functions; these return an empty
 * text on success or the reason for a refusal. Timers carry the table on through runStep() and the
 * turn clock, and phase_ decides which moves count. deal_ refers to players by index into seats_,
 * so seats are removed only while no deal uses them. finishDeal() scores a deal once; fees taken
 * on paid tables are paid out or refunded through the settler.
 */
#include "table/Table.hpp"

#include "table/Deck.hpp"
#include "table/HandVerdict.hpp"

#include "engine/core/Waits.hpp"
#include "rummy/net/AnimateDeclare.hpp"
#include "rummy/net/CardRemove.hpp"
#include "rummy/net/Clock.hpp"
#include "rummy/net/CloseMsg.hpp"
#include "rummy/net/DeclareCards.hpp"
#include "rummy/net/DropPlayer.hpp"
#include "rummy/net/FinishCards.hpp"
#include "rummy/net/FoldRound.hpp"
#include "rummy/net/GameSyncTime.hpp"
#include "rummy/net/ApplyJodi.hpp"
#include "rummy/net/MadePlay.hpp"
#include "rummy/net/PlayerInfo.hpp"

#include <boost/json.hpp>
#include "rummy/net/PlayerLeft.hpp"
#include "rummy/net/PrivateCloseRoom.hpp"
#include "rummy/net/SplitReward.hpp"
#include "rummy/net/UpdateCardGroup.hpp"
#include "rummy/net/UpdateFirstTurn.hpp"
#include "rummy/rules/CardGroupText.hpp"
#include "rummy/rules/SeatHand.hpp"
#include "rummy/rules/SortCards.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

namespace tp::table {

using namespace Velmora::Rummy;
using Velmora::Rummy::ServerResponses::CardHistory;

namespace {

constexpr int kFloodLimitPerSecond = 20;
constexpr double kLoserToWinnerSeconds = 2.5;
// A move refused this soon after its sender's turn timed out counts as having crossed the timeout
// on its way, and onMove() answers it without a resync.
constexpr double kTimeoutRaceSeconds = 1.5;
// The largest hand: 13 cards plus the one drawn. It also sizes the fixed arrays in sameCards().
constexpr int kMaxGroupCodes = 14;

// What happens when a timer runs out. waitThen() and phaseClock() carry one of these values as an
// int to runStep().
enum Step : int {
  kStepStart,
  kStepPrepared,
  kStepFirstTurn,
  kStepFinishOver,
  kStepDeclareOver,
  kStepPauseOver,
  kStepCloseMessage,
  kStepForceClose,
};

// A run of cards kept as their 2-character codes one after another (every code of the decks
// has two), a 32nd of the memory of one string per card; the last code is the top.
void pushCode(std::string& run, const std::string& card) { run += card; }
// Takes the last code off the run: "AS9H" gives "9H" and leaves "AS". The run must not be empty,
// as size() - 2 would wrap around; tryDraw() refills the closed deck before it gets here.
std::string popCode(std::string& run) {
  std::string card = run.substr(run.size() - 2);
  run.resize(run.size() - 2);
  return card;
}
std::size_t codeCount(const std::string& run) { return run.size() / 2; }
std::vector<std::string> codesOf(const std::string& run) {
  std::vector<std::string> cards;
  cards.reserve(codeCount(run));
  for (std::size_t at = 0; at + 1 < run.size(); at += 2) cards.push_back(run.substr(at, 2));
  return cards;
}

std::vector<std::string> sortedCodes(std::vector<std::string> codes) {
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Whether the groups hold exactly the cards of the hand (a hand has at most 14). Every code
// of the decks has two characters, so each is compared as one number: no strings are sorted.
bool sameCards(const CardGroups& groups, const std::vector<std::string>& hand) {
  // A longer hand would overrun the fixed arrays below.
  if (hand.size() > static_cast<std::size_t>(kMaxGroupCodes)) return false;
  std::array<std::uint16_t, kMaxGroupCodes> inGroups{};
  std::array<std::uint16_t, kMaxGroupCodes> inHand{};
  // Packs both characters into one number, the first in the high byte: "2C" becomes 0x3243. The
  // order of these numbers has no meaning for the game; sorting by it just brings equal cards
  // together.
  auto pack = [](const std::string& code, std::uint16_t& out) {
    if (code.size() != 2) return false;
    out = static_cast<std::uint16_t>(static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]));
    return true;
  };
  std::size_t count = 0;
  for (const auto& group : groups) {
    for (const auto& code : group) {
      // The count is tested before the write, so the index stays below hand.size() and within the
      // array even when the groups hold more cards than the hand.
      if (count == hand.size() || !pack(code, inGroups[count])) return false;
      ++count;
    }
  }
  if (count != hand.size()) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!pack(hand[i], inHand[i])) return false;
  }
  const auto groupsEnd = inGroups.begin() + static_cast<std::ptrdiff_t>(count);
  const auto handEnd = inHand.begin() + static_cast<std::ptrdiff_t>(count);
  // Comparing sorted runs respects duplicates: a hand with two copies of a card matches only
  // groups that hold two copies as well.
  std::sort(inGroups.begin(), groupsEnd);
  std::sort(inHand.begin(), handEnd);
  return std::equal(inGroups.begin(), groupsEnd, inHand.begin());
}

// Takes out one copy and leaves a second copy of the same card in place.
bool removeOne(std::vector<std::string>& codes, const std::string& code) {
  auto it = std::find(codes.begin(), codes.end(), code);
  if (it == codes.end()) return false;
  codes.erase(it);
  return true;
}

// The groups without one copy of `code` (the last copy found from the end), empty groups dropped.
CardGroups withoutCard(CardGroups groups, const std::string& code) {
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    auto it = std::find(g->rbegin(), g->rend(), code);
    if (it != g->rend()) {
      // A reverse iterator's base() is the element after the one it points to, so next(it).base()
      // is the forward iterator to the match itself.
      g->erase(std::next(it).base());
      break;
    }
  }
  std::erase_if(groups, [](const CardGroup& g) { return g.empty(); });
  return groups;
}

// "cardIndex_groupIndex" of the last copy of `code`, or "0_0".
std::string positionOf(const CardGroups& groups, const std::string& code) {
  for (std::size_t g = groups.size(); g-- > 0;) {
    for (std::size_t c = groups[g].size(); c-- > 0;) {
      if (groups[g][c] == code) return std::to_string(c) + "_" + std::to_string(g);
    }
  }
  return "0_0";
}

// True for a text like "3_1": one to six digits on both sides of the first underscore. "3_", "_1",
// "-1_0" and "3_1_2" fail.
bool isNumericPosition(const std::string& text) {
  const auto bar = text.find('_');
  if (bar == std::string::npos || bar == 0 || bar + 1 == text.size()) return false;
  auto digits = [](std::string_view part) {
    return part.size() <= 6 && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(std::string_view(text).substr(0, bar)) && digits(std::string_view(text).substr(bar + 1));
}

// Cards of a group text, checked: valid codes only, at most 14 of them.
std::optional<CardGroups> readGroups(const std::string& text) {
  auto groups = convertStringtoLL(text);
  if (!groups) return std::nullopt;
  std::size_t count = 0;
  for (const auto& group : *groups) {
    for (const auto& code : group) {
      // The length is tested besides the validity, because the packed runs and sameCards() count
      // on two characters per code.
      if (!isValidCardCode(code) || code.size() != 2) return std::nullopt;
      ++count;
    }
  }
  if (count > kMaxGroupCodes) return std::nullopt;
  return groups;
}

// Toss order: rank with the ace high, then suit S > H > D > C.
int tossValue(const std::string& code) {
  const int rank = getFaceIndex(code[0], false);
  const int suit = code[1] == 'S' ? 4 : code[1] == 'H' ? 3 : code[1] == 'D' ? 2 : 1;
  // The suit adds 1 to 4 and a step in rank adds 10, so the suit decides between equal ranks only:
  // rank 9 in spades gives 94, rank 10 in clubs gives 101. Two cards tie when they are copies of
  // the same card.
  return rank * 10 + suit;
}

// The card one rank higher in the same suit, with 13 wrapping to the ace's 1. The printed joker
// has no rank to step from, so startDeal() does not ask for one when it is the cut.
std::string nextRank(const std::string& cut) {
  const int rank = getFaceIndex(cut[0], true);  // A = 1
  const int next = rank == 13 ? 1 : rank + 1;
  return getFaceName(next) + cut[1];
}

template <class Record>
Record outgoing(const char* type) {
  // Value-initialised, so fields that a sender does not set go out with their defaults.
  Record record{};
  record.type = type;
  return record;
}

// An echo whose owner and other players get different texts ends with the card history, its
// largest part and the same for all: the owner's text is its record written without the
// history (so ending in "cardHistory":null) up to that key, followed by the history as the
// others' text has it. The key is matched as written between fields: inside a text value its
// quotes would be escaped, and no field before the history holds an object.
std::string withHistoryOf(const std::string& others, const std::string& ownWithoutHistory) {
  // Both texts must contain the key. As an example, {"a":1,"cardHistory":null} joined with
  // {"a":2,"cardHistory":{}} gives {"a":1,"cardHistory":{}}.
  static constexpr std::string_view kKey = R"(,"cardHistory":)";
  const std::size_t ownAt = ownWithoutHistory.rfind(kKey);
  const std::size_t othersAt = others.find(kKey);
  std::string text;
  text.reserve(ownAt + others.size() - othersAt);
  text.append(ownWithoutHistory, 0, ownAt);
  text.append(others, othersAt);
  return text;
}

}  // namespace

namespace {

// A user id goes into a request path: only the characters the back end's ids use.
bool isPlainId(const std::string& id) {
  // The character list keeps slashes, dots and percent signs out of the path, and an empty id
  // would leave the path without its last part.
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char ch) {
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
  });
}

std::string jsonText(const boost::json::object& object) { return boost::json::serialize(object); }

// Reads a value that may come as a string or as a number, such as a balance; another kind of value
// gives an empty text.
std::string textOf(const boost::json::value& value) {
  if (value.is_string()) return std::string(value.as_string());
  if (value.is_number()) return boost::json::serialize(value);
  return {};
}

}  // namespace

// A connection in the room, seated or not. The record is erased when the member leaves, so code
// that waits or gets a callback keeps the id and looks the record up again with memberOf().
struct Table::Member {
  std::string id;
  // Set once a table_info has gone out, so that "player_connected" does not send a second one.
  bool tiSent = false;
  // Becomes true with the first message that receive() lets through; until then the member gets no
  // seat.
  bool present = false;
  // Silent for longer than the presence timeout. The next message or a rejoin clears it.
  bool away = false;
  double lastSeen = 0;
  // On paid tables this is set when the back end has confirmed the player, on free tables by the
  // first claim alone.
  bool identified = false;
  bool checking = false;  // the identity check is on its way
  std::string userId;
  std::string name;
  int avatar = 0;
  // Far in the past, so that the first refusal is answered at once.
  double lastAnsweredReject = -1e18;
  // A resyncLater() is waiting, and its update will serve further refusals too.
  bool resyncPending = false;
  double floodWindowStart = -1e18;
  int floodCount = 0;
  // The countdown shown after a missed turn. An empty handle means that none is running.
  tp::engine::RoutineHandle inactive;
};

// A place in the game. When its player goes during a deal it stays in seats_ with left set,
// because Deal stores indices into seats_ and the results still need its row.
struct Table::Seat {
  std::string id;
  std::string userId;  // the back end's user id (paid tables)
  std::string name;
  int avatar = 0;
  bool bot = false;
  // The game.
  int totalPoints = 0;  // pool: points so far; deals: chips
  bool eliminated = false;
  bool left = false;
  // Seconds of reserve beyond the normal turn time. Points tables refill it for each deal; pool
  // and deals tables set it at the first deal and let it run down over the game.
  int extraBank = 0;
  // One entry per deal played. resultSequence() takes the last one as the entry of the deal just
  // finished.
  std::vector<BalanceData> balances;
  // The deal.
  bool inDeal = false;
  // 13 cards, or 14 between the draw and the discard of the player's own turn.
  std::vector<std::string> hand;
  // The last accepted grouping of the 13 cards. It is judged in the player's place when the finish
  // or declare clock runs out.
  CardGroups groups13;
  CardGroups groups14;  // only while holding 14
  bool folded = false;
  bool declared = false;
  // Decides which of the two drop prices applies. It ends with the first discard or the first
  // missed turn.
  bool firstTurn = true;
  // Missed turns in a row: a completed turn sets it back to 0.
  int missedTurns = 0;
  int dealPoints = 0;
  // Signed: minus the loss for a loser, the pot less the house's share for the winner. It stays 0
  // in pool and deals.
  std::int64_t dealAmountPaise = 0;
  std::string resultLabel;
  std::string startCard;
  std::vector<std::string> discards;
  bool jodiAvailable = false;
  bool jodiApplied = false;
  // The grouping laid down in a show. While it is empty, results list groups13 instead.
  CardGroups shown;
  bool isWinner = false;
};

// The state of one deal, built completely in startDeal() before it moves into deal_. After
// finishDeal() it stays there with over set, so results and resyncs can still read it until the
// table resets or replaces it.
struct Table::Deal {
  std::vector<int> players;  // seats dealt in, in seat order
  int first = -1;
  std::string order;  // the shuffled shoe (pushCode), for the audit line
  // Stays on the server during the deal and goes into the audit record; players get the commitment
  // made from it.
  std::string salt;
  std::string commitment;
  std::string startedAt;
  // The last toss card of each player, in the order of players. It stays empty for a deal without
  // a toss.
  std::vector<std::string> toss;
  // One list for each time the closed deck ran out, in the order in which the cards are then
  // drawn.
  std::vector<std::vector<std::string>> reshuffles;
  std::string cut;
  DealJokers jokers;
  std::string closed;             // codes one after another (pushCode); the next card to draw is the last
  std::vector<std::string> pile;  // top last
  // The card laid down to finish. While it is set, it belongs to neither a hand nor the pile.
  std::string finishCard;
  int finisher = -1;
  int turn = -1;
  // False as soon as the turn is decided, so that a late move is refused although turn still names
  // the player.
  bool turnLive = false;
  bool drew = false;
  // The card drawn this turn, which is thrown back if the player lets the time run out.
  std::string drawn;
  double turnStartedAt = 0;
  int lastTimeoutSeat = -1;
  double lastTimeoutAt = -1e18;
  // Once set, a board update carries lastResultJson_ as well.
  bool anyResultSent = false;
  bool over = false;
  bool voided = false;
  std::int64_t potPaise = 0;
};

// ---------------------------------------------------------------------------------------
// Construction and membership

Table::Table(TableConfig config, std::string roomId, TableOutput& output, tp::engine::FrameLoop& loop,
             RandomSource& random, AuditLog* audit, TableMoney money)
    : tp::engine::RoutineOwner(loop.routines()),
      config_(std::move(config)),
      roomId_(std::move(roomId)),
      out_(output),
      loop_(loop),
      random_(random),
      audit_(audit),
      money_(money) {
  // The nonce has to exist before the first game id is built.
  renewRoomNonce();
  StartCoroutine(presenceWatch());
}

// Four random bytes in hex become part of the game ids. A new nonce changes the ids of all later
// games, which refundConfirmed() relies on after a refund.
void Table::renewRoomNonce() {
  unsigned char nonce[4];
  random_.fill(nonce, sizeof(nonce));
  roomNonce_ = toHex(nonce, sizeof(nonce));
}

std::string Table::gameIdFor(int n) const { return roomId_ + "-" + roomNonce_ + "-" + std::to_string(n); }

// Right once the deal has started, because startDeal() raises gameHistoryId_. Fees are taken
// before that, so startDebits() uses the next number on points tables. A pool or deals room plays
// one game, number 1.
std::string Table::currentGameId() const {
  return gameIdFor(config_.gameType == GameType::Points ? gameHistoryId_ : 1);
}

Table::~Table() = default;

double Table::now() const { return loop_.time().time; }

Table::Member* Table::memberOf(const std::string& id) {
  auto it = members_.find(id);
  return it == members_.end() ? nullptr : &it->second;
}

// Computer players are skipped, so a member cannot act for one by carrying its id. The seat of a
// leaver is still found until it is removed, so callers that care have to look at left.
int Table::seatOf(const std::string& id) const {
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    if (seats_[i].id == id && !seats_[i].bot) return static_cast<int>(i);
  }
  return -1;
}

// In the deal and still able to act. A finisher with a valid show counts as declared and is no
// longer active, which is why activeCount() can reach 0 in the declare phase.
bool Table::isActive(int seat) const {
  if (!deal_ || seat < 0) return false;
  const Seat& s = seats_[seat];
  return s.inDeal && !s.folded && !s.declared && !s.left && !s.eliminated;
}

int Table::activeCount() const {
  int n = 0;
  for (std::size_t i = 0; i < seats_.size(); ++i) n += isActive(static_cast<int>(i)) ? 1 : 0;
  return n;
}

// Walks once round the table and ends on the seat itself, so a sole active player is found even
// from his own seat. With 4 seats, asking after seat 2 tries 3, 0, 1 and 2. The result is -1 when
// nobody is active.
int Table::nextActiveAfter(int seat) const {
  const int n = static_cast<int>(seats_.size());
  for (int k = 1; k <= n; ++k) {
    const int candidate = (seat + k) % n;
    if (isActive(candidate)) return candidate;
  }
  return -1;
}

std::vector<std::string> Table::seatIds() const {
  std::vector<std::string> ids;
  for (const Seat& s : seats_) ids.push_back(s.id);
  return ids;
}

std::vector<std::string> Table::handOf(const std::string& seatId) const {
  for (const Seat& s : seats_) {
    if (s.id == seatId) return s.hand;
  }
  return {};
}

int Table::totalPointsOf(const std::string& seatId) const {
  for (const Seat& s : seats_) {
    if (s.id == seatId) return s.totalPoints;
  }
  return 0;
}

std::string Table::turnHolder() const {
  if (!deal_ || phase_ != Phase::Turn || deal_->turn < 0) return {};
  return seats_[deal_->turn].id;
}

// A newcomer just queues in arrivals_; a seat follows at the next start or between points games.
// Until a profile arrives, the name is made from the last four characters of the id, so "abcd1234"
// shows as "Player 1234".
void Table::memberJoined(const std::string& id) {
  if (closed_ || members_.count(id) != 0) return;
  Member member;
  member.id = id;
  member.lastSeen = now();
  member.name = "Player " + (id.size() > 4 ? id.substr(id.size() - 4) : id);
  members_.emplace(id, std::move(member));
  arrivals_.push_back(id);
  refreshOpen();
}

// Seat and cards are not touched; the silence that presenceWatch() measures starts over. An id
// that is no longer known joins as a new member.
void Table::memberRejoined(const std::string& id) {
  Member* member = memberOf(id);
  if (member == nullptr) {
    memberJoined(id);
    return;
  }
  member->lastSeen = now();
  member->away = false;
  auto rejoin = outgoing<DropPlayer>("rejoin_player");
  rejoin.playerId = id;
  sendAll(json::toJson(rejoin));
}

void Table::memberLeft(const std::string& id) {
  if (members_.count(id) == 0) return;
  leaveFlow(id, /*fromRoom=*/true, /*removedByServer=*/false);
}

void Table::roomDestroyed() {
  if (closed_) return;
  // Set before the rest, so that messages and debit answers arriving from now on find the table
  // closed.
  closed_ = true;
  StopAllCoroutines();
  if (deal_ && !deal_->over) {
    spdlog::info("table {}: deal {} voided, the room is closing", roomId_, gameHistoryId_);
    deal_->voided = true;
    // finishDeal() has not run for this deal, so its audit record is still to be written.
    writeAudit();
  }
  // An unfinished paid deal or game is void: its confirmed fees go back.
  if (!confirmedEntries_.empty()) {
    const bool points = config_.gameType == GameType::Points;
    refundConfirmed(gameIdFor(points ? (deal_ && !deal_->over ? gameHistoryId_ : gameHistoryId_ + 1) : 1));
  }
  for (const auto& [id, member] : members_) {
    (void)member;
    auto close = outgoing<PrivateCloseRoom>("private_close_room");
    close.msg = "The table has been closed. Any amount charged for the unfinished game is refunded.";
    out_.sendTo(id, json::toJson(close));
  }
  members_.clear();
}

// Tells the room whether newcomers may enter. Queued arrivals count like seats: with 6 places, 4
// players and 2 arrivals the table is shut. A pool or deals game that has begun stays shut even if
// a seat comes free.
void Table::refreshOpen() {
  if (closed_) return;
  int seated = 0;
  for (const Seat& s : seats_) seated += (s.left || s.eliminated) ? 0 : 1;
  const bool gameRunning = config_.gameType != GameType::Points && gameStarted_;
  const bool open = !gameRunning && seated + static_cast<int>(arrivals_.size()) < config_.maxPlayers;
  out_.setOpen(open);
}

void Table::closePrivately(const std::string& member, const std::string& message) {
  auto close = outgoing<PrivateCloseRoom>("private_close_room");
  close.msg = message;
  out_.sendTo(member, json::toJson(close));
}

// The common way out for players who leave, are removed or have expired. It marks or removes the
// seat, forgets the member and then moves the deal on. The id is a copy, because a reference into
// the member's record would dangle after the erase. fromRoom means that the room has already
// dropped the member, so it is not asked to do so again.
void Table::leaveFlow(std::string id, bool fromRoom, bool removedByServer) {
  if (members_.count(id) == 0) return;
  std::erase(arrivals_, id);
  const int seat = seatOf(id);
  if (seat >= 0 && !seats_[seat].left) {
    Seat& s = seats_[seat];
    // Worked out before the seat is changed, since isActive() turns false as soon as folded or
    // left is set.
    const bool inPlay =
        deal_ && !deal_->over && isActive(seat) &&
        (phase_ == Phase::Dealing || phase_ == Phase::Turn || phase_ == Phase::Finish || phase_ == Phase::Declare);
    const bool wasTurn = inPlay && phase_ == Phase::Turn && deal_->turn == seat;
    const bool wasFinisher = inPlay && phase_ == Phase::Finish && deal_->finisher == seat;
    if (inPlay) {
      s.folded = true;
      // Once a show is valid nobody can drop: a leaver's stored grouping counts, as the
      // declare clock would count it at 0. Before that, leaving costs a drop.
      if (phase_ == Phase::Declare) s.dealPoints = shownPoints(s.groups13, deal_->jokers);
      else s.dealPoints = s.firstTurn ? config_.firstDropPoints() : config_.middleDropPoints();
      s.resultLabel = "Left";
    }
    s.left = true;
    auto left = outgoing<PlayerLeft>("player_left");
    left.playerId = id;
    sendAll(json::toJson(left));
    // In these phases no deal holds an index into seats_, so the seat can go. Later it has to
    // stay, as removing it would shift the seats behind it.
    if (phase_ == Phase::Preparing || phase_ == Phase::Waiting) seats_.erase(seats_.begin() + seat);
    members_.erase(id);
    if (!fromRoom) out_.removeMember(id);
    if (inPlay) {
      // A finisher who leaves before his show takes no card along: the finish card goes onto the
      // open pile, so the decks stay complete for cardCheck().
      if (wasFinisher && deal_->finishCard.size() == 2) {
        deal_->pile.push_back(deal_->finishCard);
        deal_->finishCard.clear();
      }
      // A single remaining player wins, unless a valid show has already fixed the winner.
      if (activeCount() <= 1 && phase_ != Phase::Declare) {
        StopCoroutine(flow_);
        StopCoroutine(turnClock_);
        const int last = nextActiveAfter(seat);
        finishDeal(last >= 0 ? std::optional<int>(last) : std::nullopt);
      } else if (wasTurn || wasFinisher) {
        // The deal was waiting for this player, so the next turn has to start here. Somebody who
        // leaves out of turn does not disturb the player on turn.
        StopCoroutine(flow_);
        endTurn(seat, false);
      } else if (phase_ == Phase::Declare && activeCount() == 0) {
        // The last outstanding show has gone with the leaver, and the finisher wins.
        StopCoroutine(flow_);
        finishDeal(deal_->finisher);
      }
    }
  } else {
    // Somebody without a live seat leaves without a word to the table. Just the member whom the
    // server removes is told.
    if (removedByServer) {
      auto left = outgoing<PlayerLeft>("player_left");
      left.playerId = id;
      out_.sendTo(id, json::toJson(left));
    }
    members_.erase(id);
    if (!fromRoom) out_.removeMember(id);
  }
  refreshOpen();
  if (members_.empty() && !closed_) {
    // Nobody is left to play for: the table ends (computer players leave with it).
    closed_ = true;
    StopAllCoroutines();
    // With closed_ set, a roomDestroyed() call that follows returns at once.
    out_.destroyRoom();
  }
}

// Looks once a second at how long each member has been silent. With a timeout of 10 s and a grace
// period of 30 s, for instance, a member is away after 10 s and leaves after 40 s. In between he
// keeps his seat but is not counted as ready for a start.
tp::engine::Routine Table::presenceWatch() {
  for (;;) {
    co_await tp::engine::seconds(1.0);
    const double t = now();
    // Collected first, because leaveFlow() erases from members_ and would break the loop over it.
    std::vector<std::string> expired;
    for (auto& [id, member] : members_) {
      const double silent = t - member.lastSeen;
      if (silent > config_.settings.presenceTimeoutSeconds) member.away = true;
      if (silent > config_.settings.presenceTimeoutSeconds + config_.reconnectGraceSeconds()) expired.push_back(id);
    }
    for (const std::string& id : expired) {
      spdlog::info("table {}: {} away past the grace period, leaves", roomId_, id);
      leaveFlow(id, /*fromRoom=*/false, /*removedByServer=*/true);
      // The last one to leave closes the table, and then there is nothing more to watch.
      if (closed_) co_return;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Inbound

Table::Outcome Table::receive(const std::string& sender, const std::string& type, const std::string& json,
                              const boost::json::value* parsed) {
  if (closed_) return Outcome::Dropped;
  // parsed_ points at the caller's value, which is lent for this call only. The scope object
  // clears the pointer on every return below.
  struct ParsedScope {
    const boost::json::value*& slot;
    ~ParsedScope() { slot = nullptr; }
  } scope{parsed_};
  parsed_ = parsed;
  Member* member = memberOf(sender);
  const auto& roster = out_.members();
  if (member == nullptr || std::find(roster.begin(), roster.end(), sender) == roster.end()) return Outcome::Dropped;
  const double t = now();
  // The one-second window starts with a message, not with the clock. The first 20 messages in it
  // pass; the 21st and later ones are dropped and do not renew lastSeen.
  if (t - member->floodWindowStart >= 1.0) {
    member->floodWindowStart = t;
    member->floodCount = 0;
  }
  if (++member->floodCount > kFloodLimitPerSecond) {
    spdlog::warn("table {}: {} sends too fast, message dropped", roomId_, sender);
    return Outcome::Dropped;
  }
  member->lastSeen = t;
  member->away = false;
  member->present = true;
  // The waiting time counts from the first member who has sent something, not from the first
  // connection.
  if (firstPresentAt_ < 0 && phase_ == Phase::Waiting) firstPresentAt_ = t;
  // A member who can neither sit nor watch: six players are seated.
  if (seatOf(sender) < 0 && config_.maxPlayers == 6 &&
      std::count_if(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.left; }) >= 6) {
    closePrivately(sender, "The table is full.");
    std::erase(arrivals_, sender);
    members_.erase(sender);
    out_.removeMember(sender);
    return Outcome::Dropped;
  }
  // A message other than "player_connected" shows that the player is back, so the countdown ends
  // and he gets the state as it is now.
  if (type != "player_connected" && !member->inactive.empty()) {
    StopCoroutine(member->inactive);
    member->inactive = {};
    sendTableUpdate(sender);
  }
  Outcome outcome = Outcome::Dropped;
  if (type == "table_info") outcome = onTableInfo(*member);
  else if (type == "update_player_info") outcome = onPlayerInfo(*member, json);
  else if (type == "player_connected") {
    auto record = decode<GameSyncTime>(json);
    // A record may leave the id empty, but it may not name somebody else. onMove() applies the
    // same rule.
    if (!record || (!record->PlayerID.empty() && record->PlayerID != sender)) return Outcome::Dropped;
    if (!member->tiSent) onTableInfo(*member);
    outcome = Outcome::Accepted;
  } else if (type == "board_update") outcome = onBoardUpdate(*member);
  else if (type == "player_left") {
    auto record = decode<PlayerLeft>(json);
    if (!record || (!record->playerId.empty() && record->playerId != sender)) return Outcome::Dropped;
    leaveFlow(sender, /*fromRoom=*/false, /*removedByServer=*/false);
    // Returns here because leaveFlow() has erased the member's record.
    return Outcome::Accepted;
  } else if (type == "draw_card" || type == "drop_card" || type == "finish_cards" || type == "update_card_group" ||
             type == "fold_player" || type == "declare_cards" || type == "apply_jodi" || type == "split_reward") {
    outcome = onMove(*member, type, json);
  }
  // This message may have made the member present, which can be what a start was waiting for.
  if (phase_ == Phase::Waiting) maybeStart();
  return outcome;
}

Table::Outcome Table::onTableInfo(Member& member) {
  sendTableInfo(member.id);
  member.tiSent = true;
  return Outcome::Accepted;
}

Table::Outcome Table::onPlayerInfo(Member& member, const std::string& json) {
  auto record = decode<PlayerInfo>(json);
  if (!record) return Outcome::Dropped;
  // The first accepted claim binds the connection: repeating it is fine, a different id is
  // refused.
  if (member.identified) {
    if (record->playerId == member.userId) return Outcome::Accepted;
    reject(member, "a second identity on one connection");
    return Outcome::Rejected;
  }
  if (config_.paid()) {
    // checkIdentity() may remove the member at once, so the record is not used after this call.
    if (!member.checking) checkIdentity(member.id, record->playerId, record->playerToken);
    return Outcome::Accepted;
  }
  // Free tables seat without a back-end check; the claimed id is kept only to refuse a
  // second, different claim on the same connection. With a back end the player's name and
  // picture come from its profile; without one (or when it fails) the fallback name stays.
  member.identified = true;
  member.userId = record->playerId;
  if (money_.api != nullptr && isPlainId(record->playerId) && !record->playerToken.empty())
    lookUpProfile(member.id, record->playerId, record->playerToken);
  return Outcome::Accepted;
}

// The answer can come after the member has left, so the callback keeps the id and looks the record
// up again.
void Table::lookUpProfile(std::string memberId, const std::string& userId, const std::string& token) {
  money_.api->send("GET", "players/" + userId, "", token, alive_, [this, memberId](const ApiAnswer& answer) {
    Member* m = memberOf(memberId);
    if (m == nullptr || answer.status != ApiStatus::Done) return;
    applyProfile(*m, answer.body);
  });
}

// Takes over the fields that have the expected type and leaves the others as they were. An
// unreadable body changes nothing.
void Table::applyProfile(Member& member, const std::string& body) {
  boost::system::error_code ec;
  const auto profile = boost::json::parse(body, ec);
  if (ec || !profile.is_object()) return;
  const auto& o = profile.as_object();
  if (auto* name = o.if_contains("displayName"); name != nullptr && name->is_string() && !name->as_string().empty())
    member.name = std::string(name->as_string());
  if (auto* avatar = o.if_contains("avatar"); avatar != nullptr && avatar->is_int64())
    member.avatar = static_cast<int>(avatar->as_int64());
  // A player already seated shows the new name from the next table message on.
  for (Seat& s : seats_) {
    if (s.id == member.id && !s.bot) {
      s.name = member.name;
      s.avatar = member.avatar;
    }
  }
}

Table::Outcome Table::onBoardUpdate(Member& member) {
  if (phase_ == Phase::Waiting || phase_ == Phase::Preparing || !deal_) {
    sendTableInfo(member.id);
    member.tiSent = true;
  } else {
    sendTableUpdate(member.id);
  }
  return Outcome::Accepted;
}

// Decodes one move, checks that it does not name another player and hands it to its try function.
// A move that cannot be decoded is dropped. A refused one gets a resync through reject(), apart
// from the cases that return early below.
Table::Outcome Table::onMove(Member& member, const std::string& type, const std::string& json) {
  const std::string& sender = member.id;
  auto idMatches = [&](const std::string& id) { return id.empty() || id == sender; };
  const int seat = seatOf(sender);
  std::string why;
  // Set for the moves that can cross the turn's timeout on their way.
  bool raceable = false;
  if (type == "draw_card") {
    auto r = decode<MadePlay>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    raceable = true;
    why = seat < 0 ? "not seated" : tryDraw(seat, r->isDrawFromDeck, r->cardGroups);
  } else if (type == "drop_card") {
    auto r = decode<CardRemove>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    raceable = true;
    why = seat < 0 ? "not seated" : tryDiscard(seat, r->Cardname, r->cardpos, r->isDragged, r->cardGroups, false);
  } else if (type == "finish_cards") {
    auto r = decode<FinishCards>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    raceable = true;
    if (seat < 0) why = "not seated";
    else if (r->isGameOver_Declare) why = "a finish that moves no card";
    else why = tryDiscard(seat, r->Cardname, r->cardpos, r->isDragged, r->cardGroups, true);
  } else if (type == "update_card_group") {
    auto r = decode<UpdateCardGroup>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    // A grouping that no longer matches is a benign race after a discard: ignored quietly.
    if (seat < 0 || !tryGroup(seat, r->cardGroups).empty()) return Outcome::Rejected;
    return Outcome::Accepted;
  } else if (type == "fold_player") {
    auto r = decode<FoldRound>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    raceable = true;
    why = seat < 0 ? "not seated" : tryFold(seat);
  } else if (type == "declare_cards") {
    auto r = decode<DeclareCards>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    why = seat < 0 ? "not seated" : tryDeclare(seat, r->cardGroups);
  } else if (type == "apply_jodi") {
    auto r = decode<ApplyJodi>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    why = seat < 0 ? "not seated" : tryJodi(seat);
  } else if (type == "split_reward") {
    auto r = decode<SplitReward>(json);
    if (!r || !idMatches(r->playerId)) return Outcome::Dropped;
    // A split request that is not on offer is ignored.
    return seat >= 0 && trySplit(seat).empty() ? Outcome::Accepted : Outcome::Rejected;
  }
  if (why.empty()) return Outcome::Accepted;
  // Say the turn timed out at 100.0: a discard refused at 101.2 passes quietly, one refused at
  // 101.6 gets a resync. For an unseated sender the -1 equals the initial lastTimeoutSeat, but the
  // initial time lies too far back to match.
  if (raceable && deal_ && deal_->lastTimeoutSeat == seat && now() - deal_->lastTimeoutAt < kTimeoutRaceSeconds) {
    spdlog::debug("table {}: {} {} lost the race with its timeout", roomId_, sender, type);
    return Outcome::Rejected;
  }
  reject(member, type + ": " + why);
  return Outcome::Rejected;
}

// Answers a refusal with the true state of the table, at most once per member in resyncMinSeconds.
// With 2 s, refusals at 0, 0.5 and 1 s lead to one update at once and one shared update at 2 s.
void Table::reject(Member& member, const std::string& why) {
  spdlog::info("table {}: refused from {}: {}", roomId_, member.id, why);
  const double t = now();
  if (t - member.lastAnsweredReject >= config_.settings.resyncMinSeconds) {
    member.lastAnsweredReject = t;
    sendTableUpdate(member.id);
    return;
  }
  if (member.resyncPending) return;
  member.resyncPending = true;
  StartCoroutine(resyncLater(member.id));
}

// The id is a copy in the routine's frame, and the member is looked up again after the wait
// because he may have left. The state is built when it is sent, so one update covers the refusals
// up to then.
tp::engine::Routine Table::resyncLater(std::string id) {
  Member* member = memberOf(id);
  if (member == nullptr) co_return;
  const double wait = member->lastAnsweredReject + config_.settings.resyncMinSeconds - now();
  co_await tp::engine::seconds(std::max(wait, 0.0));
  member = memberOf(id);
  if (member == nullptr) co_return;
  member->resyncPending = false;
  member->lastAnsweredReject = now();
  sendTableUpdate(id);
}

// ---------------------------------------------------------------------------------------
// The checked moves

std::string Table::tryDraw(int seat, bool fromDeck, const std::string& groupsText) {
  // turnLive matters when the time has run out but turn still names this player.
  if (phase_ != Phase::Turn || !deal_ || deal_->turn != seat || !deal_->turnLive) return "not this player's turn";
  Seat& s = seats_[seat];
  if (deal_->drew || s.hand.size() != 13) return "already drew this turn";
  Deal& d = *deal_;
  if (!fromDeck) {
    if (d.pile.empty()) return "the open pile is empty";
    if (d.jokers.isJoker(d.pile.back())) return "a joker cannot be taken from the open pile";
  } else if (d.closed.empty()) {
    // With no more than the top card on the pile there is nothing to shuffle back, and the deal
    // ends without a winner. The empty answer counts as an accepted move, so a caller that goes on
    // has to check the turn again, as botTurn() does.
    if (d.pile.size() <= 1) {
      spdlog::info("table {}: deal {} void, no card left to draw", roomId_, gameHistoryId_);
      d.voided = true;
      StopCoroutine(turnClock_);
      finishDeal(std::nullopt);
      return {};
    }
    const std::string top = d.pile.back();
    std::vector<std::string> rest(d.pile.begin(), d.pile.end() - 1);
    shuffleCards(rest, random_);
    d.reshuffles.push_back(rest);
    // Pushed back to front because the run is drawn from its end. A shuffled rest of 2C, 5H, KS is
    // thus drawn in just that order, which is also the order kept in reshuffles.
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) pushCode(d.closed, *it);
    d.pile = {top};
  }
  // The client may send its latest arrangement along. It is taken if it holds exactly the 13
  // cards; otherwise the stored one stays and the draw goes on.
  if (auto groups = readGroups(groupsText); groups && sameCards(*groups, s.hand)) s.groups13 = *groups;
  std::string card;
  if (fromDeck) {
    card = popCode(d.closed);
  } else {
    card = d.pile.back();
    d.pile.pop_back();
  }
  s.hand.push_back(card);
  s.groups14 = s.groups13;
  // The new card forms a group of its own at the end, which makes groups14 match the hand again.
  s.groups14.push_back({card});
  d.drew = true;
  d.drawn = card;
  auto echo = outgoing<MadePlay>("draw_card");
  echo.playerId = s.id;
  echo.isDrawFromDeck = fromDeck;
  echo.droppedCards = d.pile;
  echo.cardHistory = cardHistory();
  // The others are told the card when it came from the open pile, where they could see it. Their
  // text is written before the owner's card and groups are filled in; in another order it would
  // give away a hidden card.
  echo.CardFromDeck = fromDeck ? "" : card;
  const std::string others = json::toJson(echo);
  echo.cardHistory.reset();
  echo.CardFromDeck = card;
  echo.cardGroups = convertLLtoString(s.groups14);
  echo.is14 = true;
  sendOwnAndOthers(s.id, withHistoryOf(others, json::toJson(echo)), others);
  return {};
}

std::string Table::tryDiscard(int seat, const std::string& card, const std::string& cardpos, bool dragged,
                              const std::string& groupsText, bool finish) {
  if (phase_ != Phase::Turn || !deal_ || deal_->turn != seat || !deal_->turnLive) return "not this player's turn";
  Seat& s = seats_[seat];
  if (s.hand.size() != 14) return "no card drawn yet";
  if (!isValidCardCode(card) || card.size() != 2) return "unknown card";
  if (std::find(s.hand.begin(), s.hand.end(), card) == s.hand.end()) return "the card is not in the hand";
  Deal& d = *deal_;
  // Determined before the card leaves groups14, since its place could not be found afterwards. The
  // client's own position is echoed if it has the right form.
  const std::string ownPosition = isNumericPosition(cardpos) ? cardpos : positionOf(s.groups14, card);
  std::vector<std::string> after = s.hand;
  removeOne(after, card);
  // Three groupings can follow a discard. The stored one without the card is the fallback. The
  // client's one takes its place if it matches the remaining 13 cards, either as sent or after the
  // discarded card has been taken out of it.
  CardGroups groups = withoutCard(s.groups14, card);
  if (auto offered = readGroups(groupsText)) {
    if (sameCards(*offered, after)) groups = *offered;
    else if (CardGroups less = withoutCard(*offered, card); sameCards(less, after)) groups = less;
  }
  std::erase_if(groups, [](const CardGroup& g) { return g.empty(); });
  s.hand = std::move(after);
  s.groups13 = std::move(groups);
  s.groups14.clear();
  if (finish) {
    // A finish card stays off the pile until judgeFinish() has decided, and it does not enter the
    // player's discards.
    d.finishCard = card;
    auto echo = outgoing<FinishCards>("finish_cards");
    echo.playerId = s.id;
    echo.Cardname = card;
    // The others get a fixed position, because the real one would tell them where the card sat in
    // a hidden hand.
    echo.cardpos = "0_0";
    const std::string others = json::toJson(echo);
    echo.cardpos = ownPosition;
    echo.isDragged = dragged;
    sendOwnAndOthers(s.id, json::toJson(echo), others);
    startFinish(seat);
    return {};
  }
  d.pile.push_back(card);
  s.discards.push_back(card);
  sendDiscard(s.id, card, ownPosition, dragged);
  // From the first discard on, a drop costs the middle price, and the clients are told so.
  if (s.firstTurn) {
    s.firstTurn = false;
    auto first = outgoing<UpdateFirstTurn>("update_first_turn");
    first.PlayerId = s.id;
    sendAll(json::toJson(first));
  }
  endTurn(seat, /*completed=*/true);
  return {};
}

std::string Table::tryFold(int seat) {
  if (phase_ != Phase::Turn || !deal_ || deal_->turn != seat || !deal_->turnLive) return "not this player's turn";
  // A drop has to come before the draw.
  if (seats_[seat].hand.size() != 13) return "a drop with 14 cards";
  const bool first = seats_[seat].firstTurn;
  StopCoroutine(turnClock_);
  deal_->turnLive = false;
  foldSeat(seat, first ? config_.firstDropPoints() : config_.middleDropPoints(), first ? "Drop" : "Middle Drop", false,
           true);
  endTurn(seat, /*completed=*/false);
  return {};
}

// A grouping that does not hold the hand is refused while the clock runs on, so the player can
// send another. One that holds the hand but is no valid show is accepted here, and judgeFinish()
// then books it as a wrong show.
std::string Table::tryDeclare(int seat, const std::string& text) {
  if (!deal_) return "no deal";
  auto groups = readGroups(text);
  if (!groups) return "unreadable groups";
  if (phase_ == Phase::Finish && deal_->finisher == seat) {
    if (!sameCards(*groups, seats_[seat].hand)) return "the groups are not the hand";
    judgeFinish(seat, *groups);
    return {};
  }
  if (phase_ == Phase::Declare && isActive(seat)) {
    if (!sameCards(*groups, seats_[seat].hand)) return "the groups are not the hand";
    recordShow(seat, *groups);
    return {};
  }
  return "no declaration is due from this player";
}

// Stores an arrangement without telling anybody. It is allowed outside the player's own turn too,
// and it matters: the stored groups count when the finish or declare clock runs out or when the
// player leaves in the declare phase.
std::string Table::tryGroup(int seat, const std::string& text) {
  if (!deal_ || deal_->over || !isActive(seat)) return "not in the deal";
  auto groups = readGroups(text);
  if (!groups || !sameCards(*groups, seats_[seat].hand)) return "the groups are not the hand";
  Seat& s = seats_[seat];
  if (s.hand.size() == 14) s.groups14 = *groups;
  else s.groups13 = *groups;
  return {};
}

// Claims the pair of equal wild cards that startDeal() found in the hand. jodiApplied then lowers
// the points of a losing player in finishDeal().
std::string Table::tryJodi(int seat) {
  if (!config_.jodi) return "Jodi is off at this table";
  if (phase_ != Phase::Turn || !deal_ || deal_->turn != seat || !deal_->turnLive || deal_->drew)
    return "Jodi only before drawing in the own turn";
  Seat& s = seats_[seat];
  if (!s.jodiAvailable || s.jodiApplied) return "no Jodi to apply";
  s.jodiAvailable = false;
  s.jodiApplied = true;
  auto jodi = outgoing<ApplyJodi>("apply_jodi");
  jodi.playerId = s.id;
  sendAll(json::toJson(jodi));
  return {};
}

// Collects requests from the players who were offered a split and ends the game when the last one
// has come in. Requests in the last two seconds of the pause are refused, which keeps a split
// clear of the start of the next deal.
std::string Table::trySplit(int seat) {
  if (phase_ != Phase::Pause || splitOffered_.empty() || pauseEndsAt_ - now() <= 2) return "no split on offer";
  if (std::find(splitOffered_.begin(), splitOffered_.end(), seat) == splitOffered_.end())
    return "no split offered to this player";
  if (std::find(splitAsked_.begin(), splitAsked_.end(), seat) != splitAsked_.end()) return "already asked";
  splitAsked_.push_back(seat);
  auto split = outgoing<SplitReward>("split_reward");
  split.playerId = seats_[seat].id;
  sendAll(json::toJson(split));
  if (splitAsked_.size() < splitOffered_.size()) return {};
  // Everybody asked: the game ends with the prize shared among them.
  StopCoroutine(flow_);
  // The pause clock is stopped for good; left running, it would reach afterPause() and deal again
  // in a finished game.
  flow_ = {};
  // Copied because splitOffered_ is cleared next, while the rows, the messages and the settlement
  // still need the list.
  const std::vector<int> splitters = splitOffered_;
  splitOffered_.clear();
  UpdateResult result = resultRecord(true);
  result.isPoolRummyCompleted = true;
  showPrizeShares(result, splitters);
  for (auto& row : result.players) {
    const bool splitter =
        std::any_of(splitters.begin(), splitters.end(), [&](int p) { return seats_[p].id == row.playerServerId; });
    if (splitter && !row.balanceDataList.empty()) {
      // Changed in this record only. The balances stored in the seats stay as they were.
      row.balanceDataList.back().isWon = true;
      row.balanceDataList.back().isCollectAllowed = true;
    }
  }
  for (int p : splitters) {
    auto collect = outgoing<AnimateDeclare>("animate_declare");
    collect.playerId = seats_[p].id;
    collect.isWon = true;
    BalanceData balance;
    balance.roundIndex = roundIndex_;
    balance.isWon = true;
    balance.isCollectAllowed = true;
    collect.balanceData = balance;
    sendAll(json::toJson(collect));
  }
  lastResultJson_ = json::toJson(result);
  sendAll(lastResultJson_);
  // No deal winner is passed, because settle() needs one on points tables only.
  settle(std::nullopt, /*gameEnds=*/true, splitters);
  gameOver();
  return {};
}

// ---------------------------------------------------------------------------------------
// Flow

void Table::maybeStart() {
  if (phase_ != Phase::Waiting || closed_) return;
  if (config_.gameType != GameType::Points && gameStarted_) return;
  // Ready is whoever has sent something, is not away and, on a paid table, has been confirmed by
  // the back end.
  std::vector<std::string> present;
  for (const std::string& id : arrivals_) {
    const Member* m = memberOf(id);
    if (m != nullptr && m->present && !m->away && (!config_.paid() || m->identified)) present.push_back(id);
  }
  int seatedHumans = 0;
  for (const Seat& s : seats_) seatedHumans += (!s.bot && !s.left) ? 1 : 0;
  const int humans = seatedHumans + static_cast<int>(present.size());
  if (humans == 0) return;
  if (now() < startBlockedUntil_) {
    // The last start failed at the back end: try again after a wait, not at once.
    if (waitTimer_.empty()) waitTimer_ = StartCoroutine(waitThen(startBlockedUntil_ - now(), kStepStart));
    return;
  }
  const bool full = humans >= config_.maxPlayers;
  const bool waited = waitOver_;
  // One human is enough on a free table, where computer players can take the other seats. A paid
  // table needs two.
  const bool enough = config_.paid() ? humans >= 2 : true;
  if (full || (waited && enough)) {
    StopCoroutine(waitTimer_);
    waitTimer_ = {};
    waitOver_ = false;
    startPreparing();
  } else if (waitTimer_.empty() && firstPresentAt_ >= 0) {
    // The wait runs from firstPresentAt_, not from this call: with waitSeconds at 10, a first
    // member at 50 and a call at 53, the timer gets 7 s. A moment already past gives 0.
    waitTimer_ = StartCoroutine(waitThen(std::max(0.0, firstPresentAt_ + config_.waitSeconds - now()), kStepStart));
  }
}

// The step runs unless another event stops the routine first, which is why callers keep its handle
// in flow_ or waitTimer_.
tp::engine::Routine Table::waitThen(double seconds, int step) {
  co_await tp::engine::seconds(seconds);
  runStep(step);
}

void Table::runStep(int step) {
  switch (step) {
    case kStepStart:
      // This timer has just ended, and the empty handle lets maybeStart() set a new one.
      waitTimer_ = {};
      waitOver_ = true;
      maybeStart();
      if (phase_ == Phase::Waiting) {
        // Nobody ready to play: the next member who shows up starts a new wait.
        waitOver_ = false;
        firstPresentAt_ = -1;
      }
      break;
    case kStepPrepared:
      // The preparation time and the debits can end in either order, and the later one starts the
      // deal: here if no debit is open, otherwise in onDebitAnswered().
      prepareTimeOver_ = true;
      if (debitsOutstanding_ == 0) startDeal();
      break;
    case kStepFirstTurn:
      startTurn(deal_->first);
      break;
    case kStepFinishOver:
      // The time is up, so the stored grouping is judged as if the finisher had sent it. It may
      // well turn out to be a wrong show.
      judgeFinish(deal_->finisher, seats_[deal_->finisher].groups13);
      break;
    case kStepDeclareOver:
      // Each missing show is entered with the stored grouping. The last one makes recordShow()
      // finish the deal itself, hence the look at the phase before finishing it here.
      for (std::size_t i = 0; i < seats_.size(); ++i) {
        if (isActive(static_cast<int>(i))) recordShow(static_cast<int>(i), seats_[i].groups13);
      }
      if (phase_ == Phase::Declare) finishDeal(deal_->finisher);
      break;
    case kStepPauseOver:
      afterPause();
      break;
    case kStepCloseMessage: {
      auto close = outgoing<CloseMsg>("close_msg");
      close.MSg = "Game over. Please return to the lobby.";
      sendAll(json::toJson(close));
      flow_ = StartCoroutine(waitThen(config_.settings.forceCloseSeconds, kStepForceClose));
      break;
    }
    case kStepForceClose: {
      // The ids are copied, so the loop below does not depend on members_ while members are being
      // removed from the room.
      std::vector<std::string> ids;
      for (const auto& [id, m] : members_) ids.push_back(id);
      closed_ = true;
      for (const std::string& id : ids) {
        closePrivately(id, "The table is closed.");
        out_.removeMember(id);
      }
      members_.clear();
      StopAllCoroutines();
      out_.destroyRoom();
      break;
    }
    default:
      break;
  }
}

void Table::startPreparing() {
  phase_ = Phase::Preparing;
  // Seats in order of arrival; computer players take the free seats of a free table.
  for (auto it = arrivals_.begin(); it != arrivals_.end() && static_cast<int>(seats_.size()) < config_.maxPlayers;) {
    Member* m = memberOf(*it);
    // Members who are not ready keep their place in the queue for a later start.
    if (m == nullptr || !m->present || m->away || (config_.paid() && !m->identified)) {
      ++it;
      continue;
    }
    Seat s;
    s.id = m->id;
    s.userId = m->userId;
    s.name = m->name;
    s.avatar = m->avatar;
    seats_.push_back(std::move(s));
    it = arrivals_.erase(it);
  }
  if (!config_.paid() && config_.settings.botsEnabled) {
    while (static_cast<int>(seats_.size()) < config_.maxPlayers) {
      Seat bot;
      bot.id = "bot-" + std::to_string(nextBotNumber_);
      const auto& names = config_.settings.botNames;
      // Names are used in rotation: with 5 names, number 6 gets the first one again. botNames must
      // hold at least one name.
      bot.name = names[static_cast<std::size_t>(nextBotNumber_ - 1) % names.size()];
      bot.avatar = static_cast<int>(uniformBelow(random_, 12));
      bot.bot = true;
      ++nextBotNumber_;
      seats_.push_back(std::move(bot));
    }
  }
  // From here on the room's single game counts as begun, which makes refreshOpen() shut the door.
  if (config_.gameType != GameType::Points) gameStarted_ = true;
  refreshOpen();
  sendTableInfoToAll();
  // Reset before the debits go out, because onDebitAnswered() reads it.
  prepareTimeOver_ = false;
  if (config_.paid()) startDebits();
  flow_ = StartCoroutine(waitThen(config_.settings.prepareSeconds, kStepPrepared));
}

// Gives up the seats and starts over. Computer players and leavers are dropped, while the other
// players go back into arrivals_ ahead of those who were already queuing. The waiting time begins
// anew, and the maybeStart() at the end can set its timer.
void Table::returnToWaiting() {
  phase_ = Phase::Waiting;
  deal_.reset();
  for (auto it = seats_.begin(); it != seats_.end();) {
    if (it->bot || it->left) {
      it = seats_.erase(it);
      continue;
    }
    arrivals_.insert(arrivals_.begin(), it->id);
    it = seats_.erase(it);
  }
  firstPresentAt_ = arrivals_.empty() ? -1 : now();
  waitOver_ = false;
  sendTableInfoToAll();
  refreshOpen();
  maybeStart();
}

void Table::startDeal() {
  std::vector<int> players;
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    if (!seats_[i].left && !seats_[i].eliminated) players.push_back(static_cast<int>(i));
  }
  if (players.size() < 2) {
    // Somebody left during the preparation: no deal, so the fees taken for it go back.
    refundConfirmed(gameIdFor(config_.gameType == GameType::Points ? gameHistoryId_ + 1 : 1));
    if (dealsPlayed_ == 0) gameStarted_ = false;  // the room's game never began: it may start again
    returnToWaiting();
    return;
  }
  // A points deal is a game of its own. In pool and deals the toss and the starting points or
  // chips belong to the first deal of the room.
  const bool firstOfGame = config_.gameType == GameType::Points || dealsPlayed_ == 0;
  // Raised only now that a deal is certain. Up to here, fees for a points deal were booked under
  // the next number.
  ++gameHistoryId_;
  ++dealsPlayed_;
  roundIndex_ = config_.gameType == GameType::Points ? roundIndex_ + 1 : dealsPlayed_;
  if (firstOfGame && config_.gameType != GameType::Points) {
    // Deals players start with the chips of the whole game: 80 a deal and 2 deals, for example,
    // make 160. Pool players start at 0 and collect points.
    for (int p : players) {
      seats_[p].extraBank = static_cast<int>(config_.settings.extraTimeSeconds);
      seats_[p].totalPoints =
          config_.gameType == GameType::Deals ? config_.settings.dealChipsPerDeal * config_.dealCount : 0;
    }
  }
  auto deal = std::make_unique<Deal>();
  deal->players = players;
  deal->startedAt = utcNow();
  for (int p : players) {
    Seat& s = seats_[p];
    s.inDeal = true;
    s.hand.clear();
    s.groups13.clear();
    s.groups14.clear();
    s.folded = s.declared = s.isWinner = s.jodiApplied = s.jodiAvailable = false;
    s.firstTurn = true;
    s.missedTurns = 0;
    s.dealPoints = 0;
    s.dealAmountPaise = 0;
    s.resultLabel.clear();
    s.startCard.clear();
    s.discards.clear();
    s.shown.clear();
    if (config_.gameType == GameType::Points) s.extraBank = static_cast<int>(config_.settings.extraTimeSeconds);
  }
  // The toss: one card each from a fresh shoe; "JJ" is replaced; the same top card draws again.
  if (firstOfGame) {
    // The toss has a shoe of its own, so the cards shown in it say nothing about the cards to be
    // dealt.
    std::vector<std::string> shoe = shuffledDeck(random_);
    std::size_t next = 0;
    auto draw = [&]() {
      while (next < shoe.size() && shoe[next] == "JJ") ++next;
      // The fixed card is used when the shoe has run out; the loop below then takes the first of
      // the tied players instead of drawing again.
      return next < shoe.size() ? shoe[next++] : std::string("2C");
    };
    // Just the players tied for the best card draw again. Such a tie takes two copies of the same
    // card, because tossValue() differs for other pairs.
    std::vector<int> contenders = players;
    for (int p : players) seats_[p].startCard = draw();
    for (;;) {
      int best = -1;
      for (int p : contenders) best = std::max(best, tossValue(seats_[p].startCard));
      std::vector<int> tied;
      for (int p : contenders) {
        if (tossValue(seats_[p].startCard) == best) tied.push_back(p);
      }
      if (tied.size() == 1 || next >= shoe.size()) {
        deal->first = tied.front();
        break;
      }
      contenders = tied;
      for (int p : contenders) seats_[p].startCard = draw();
    }
    for (int p : players) deal->toss.push_back(seats_[p].startCard);
  } else {
    // The right to begin moves on to the next seat that plays, past leavers and eliminated
    // players. The search ends because players holds at least two seats.
    int first = previousFirst_;
    do {
      first = (first + 1) % static_cast<int>(seats_.size());
    } while (std::find(players.begin(), players.end(), first) == players.end());
    deal->first = first;
  }
  previousFirst_ = deal->first;
  // Shuffle, commit, deal one card at a time from the first player on.
  const std::vector<std::string> order = shuffledDeck(random_);
  unsigned char salt[16];
  random_.fill(salt, sizeof(salt));
  deal->salt = toHex(salt, sizeof(salt));
  // The commitment is made from the room, the deal number, the salt and the shuffled order. It
  // goes out at the start of the deal, while the salt and the order are kept for the audit record,
  // against which the shuffle can be checked later.
  deal->commitment = dealCommitment(roomId_, gameHistoryId_, deal->salt, order);
  deal->order.reserve(2 * order.size());
  for (const std::string& card : order) pushCode(deal->order, card);
  const std::size_t n = players.size();
  const std::size_t firstPosition =
      static_cast<std::size_t>(std::find(players.begin(), players.end(), deal->first) - players.begin());
  // Card k goes to the player k places after the first one, as in dealing by hand. With 2 players,
  // order[0] to order[25] are dealt, order[26] is the cut, order[27] opens the pile and 78 of the
  // 106 cards stay closed.
  for (std::size_t k = 0; k < 13 * n; ++k) seats_[players[(firstPosition + k) % n]].hand.push_back(order[k]);
  deal->cut = order[13 * n];
  deal->pile = {order[13 * n + 1]};
  // Pushed from the last card down, so that order[13 * n + 2] ends the run and is drawn first.
  for (std::size_t k = order.size(); k > 13 * n + 2; --k) pushCode(deal->closed, order[k - 1]);
  // A printed joker as the cut names no rank of its own, so the ace of spades is entered beside
  // it.
  if (deal->cut == "JJ") deal->jokers.jokerCards = {"AS", "JJ"};
  else deal->jokers.jokerCards = {"JJ", deal->cut};
  if (config_.paplu && deal->cut != "JJ") deal->jokers.papluCards = {nextRank(deal->cut)};
  for (int p : players) {
    Seat& s = seats_[p];
    s.groups13 = SortCards(s.hand);
    if (config_.jodi) {
      // Two copies of one wild code: the cut rank's, the Paplu card's or the printed joker's.
      std::vector<std::string> wild;
      for (const auto& c : s.hand) {
        if (deal->jokers.isJoker(c)) wild.push_back(c);
      }
      // Sorting puts equal codes side by side, so one adjacent pair is enough. If fives are wild,
      // 5H, 5S, 5S qualifies and 5D, 5H, 5S does not.
      std::sort(wild.begin(), wild.end());
      s.jodiAvailable = std::adjacent_find(wild.begin(), wild.end()) != wild.end();
    }
  }
  // Deal and phase are set together once the deal is complete, because the messages below are
  // built from both.
  deal_ = std::move(deal);
  phase_ = Phase::Dealing;
  spdlog::info("table {}: deal {} starts, commitment {}", roomId_, gameHistoryId_, deal_->commitment);
  sendTableInfoToAll(/*dealStart=*/true);
  for (auto& [id, member] : members_) member.tiSent = true;
  // The first deal of a game gets half a second more per player: a setting of 4 s with 3 players
  // gives 5.5 s. Later deals get 3 s at most.
  const double animation = firstOfGame ? config_.settings.dealAnimationSeconds + 0.5 * static_cast<double>(n)
                                       : std::min(3.0, config_.settings.dealAnimationSeconds);
  flow_ = StartCoroutine(waitThen(animation, kStepFirstTurn));
}

// Opens the turn of a seat. Raising turnNumber_ is what retires the routines of earlier turns:
// they compare it with their own number after a wait and end if it has changed.
void Table::startTurn(int seat) {
  phase_ = Phase::Turn;
  Deal& d = *deal_;
  d.turn = seat;
  d.turnLive = true;
  d.drew = false;
  d.drawn.clear();
  d.turnStartedAt = now();
  ++turnNumber_;
  // The player's turn has come round again, so the countdown for the missed one ends and he gets
  // the current state.
  if (Member* m = memberOf(seats_[seat].id); m != nullptr && !m->inactive.empty()) {
    StopCoroutine(m->inactive);
    m->inactive = {};
    sendTableUpdate(m->id);
  }
  turnClock_ = StartCoroutine(turnClock(seat, turnNumber_));
  if (seats_[seat].bot) (void)StartCoroutine(botTurn(seat, turnNumber_));
}

// Counts down the turn and then the reserve, with one message a second. A 30 s turn without a
// reserve sends 30 to 2, then 1 and 0, and times out after 30 s. With a reserve of 10, the last
// second is replaced by a count from 10 to 0, which makes 39 s.
tp::engine::Routine Table::turnClock(int seat, int turnNumber) {
  const std::string id = seats_[seat].id;
  const std::string name = seats_[seat].name;
  const int total = static_cast<int>(std::lround(config_.settings.turnSeconds));
  for (int left = total; left >= 2; --left) {
    sendClock("clock", id, name, left, total);
    co_await tp::engine::seconds(1.0);
    if (turnNumber != turnNumber_) co_return;
  }
  const int bank = seats_[seat].extraBank;
  if (bank > 0) {
    for (int left = bank; left >= 0; --left) {
      // Written back each second, so a player who acts in time keeps the rest for later turns.
      seats_[seat].extraBank = left;
      sendClock("clock", id, name, left, bank);
      if (left == 0) break;
      co_await tp::engine::seconds(1.0);
      if (turnNumber != turnNumber_) co_return;
    }
  } else {
    sendClock("clock", id, name, 1, total);
    co_await tp::engine::seconds(1.0);
    if (turnNumber != turnNumber_) co_return;
    sendClock("clock", id, name, 0, total);
  }
  deal_->turnLive = false;
  onTurnTimeout(seat);
}

// A missed turn costs no points by itself: a drawn card is thrown back, the first-turn price is
// lost and the miss is counted. At maxMissedTurns in a row the player is dropped at the middle
// price.
void Table::onTurnTimeout(int seat) {
  Seat& s = seats_[seat];
  Deal& d = *deal_;
  // Kept for onMove(), which lets moves that crossed this moment pass without a resync.
  d.lastTimeoutSeat = seat;
  d.lastTimeoutAt = now();
  if (s.hand.size() == 14) {
    // The card drawn this turn goes back out, from its place in the stored grouping.
    const std::string card = d.drawn.empty() ? s.hand.back() : d.drawn;
    const std::string position = positionOf(s.groups14, card);
    removeOne(s.hand, card);
    s.groups13 = withoutCard(s.groups14, card);
    s.groups14.clear();
    d.pile.push_back(card);
    s.discards.push_back(card);
    sendDiscard(s.id, card, position, false);
  }
  if (s.firstTurn) {
    s.firstTurn = false;
    auto first = outgoing<UpdateFirstTurn>("update_first_turn");
    first.PlayerId = s.id;
    sendAll(json::toJson(first));
  }
  ++s.missedTurns;
  if (s.missedTurns >= config_.settings.maxMissedTurns) {
    spdlog::info("table {}: {} missed {} turns, dropped", roomId_, s.id, s.missedTurns);
    foldSeat(seat, config_.middleDropPoints(), "Middle Drop", false, true);
  } else if (!s.bot) {
    if (Member* m = memberOf(s.id)) {
      // A countdown that is still running is replaced, so a member has one at most.
      StopCoroutine(m->inactive);
      m->inactive = StartCoroutine(inactiveClock(s.id));
    }
  }
  endTurn(seat, /*completed=*/false);
}

// Counts down for a player who missed a turn and then sends him the state of the table. It ends
// sooner when he sends a message, in receive(), or when his next turn begins, in startTurn().
tp::engine::Routine Table::inactiveClock(std::string id) {
  const int total = static_cast<int>(std::lround(config_.settings.inactiveSeconds));
  for (int left = total; left >= 0; --left) {
    Member* m = memberOf(id);
    if (m == nullptr) co_return;
    auto clock = outgoing<Clock>("inactive_clock");
    clock.PlayerId = id;
    clock.ClockTime = left;
    clock.Totaltime = std::max(total, 1);
    out_.sendTo(id, json::toJson(clock));
    if (left > 0) co_await tp::engine::seconds(1.0);
  }
  // Cleared because the routine ends by itself here; receive() would otherwise take the old handle
  // for a running countdown.
  if (Member* m = memberOf(id)) m->inactive = {};
  sendTableUpdate(id);
}

// Closes a turn and passes it on, or ends the deal when no more than one active player is left.
// completed is true only after a regular discard, and that is what wipes out earlier missed turns.
void Table::endTurn(int seat, bool completed) {
  StopCoroutine(turnClock_);
  turnClock_ = {};
  deal_->turnLive = false;
  if (completed) seats_[seat].missedTurns = 0;
  if (activeCount() <= 1) {
    const int last = nextActiveAfter(seat);
    // A result of -1, when nobody is active, becomes a deal without a winner.
    finishDeal(last >= 0 ? std::optional<int>(last) : std::nullopt);
    return;
  }
  startTurn(nextActiveAfter(seat));
}

void Table::startFinish(int seat) {
  StopCoroutine(turnClock_);
  turnClock_ = {};
  ++turnNumber_;  // the turn's routines end
  deal_->turnLive = false;
  deal_->finisher = seat;
  // Set before botDeclare() starts, because that routine reads the phase to choose its time limit.
  phase_ = Phase::Finish;
  const Seat& s = seats_[seat];
  flow_ = StartCoroutine(phaseClock("finish_clock", s.id, s.name,
                                    static_cast<int>(std::lround(config_.settings.finishSeconds)), kStepFinishOver));
  if (s.bot) (void)StartCoroutine(botDeclare(seat));
}

// The clock of a whole phase, which ends in a step of runStep(). The texts are copies because the
// routine outlives the caller's arguments. With a total of 0 the step follows without a wait, and
// the message still states a total of 1.
tp::engine::Routine Table::phaseClock(std::string type, std::string playerId, std::string playerName, int total,
                                      int step) {
  for (int left = total; left >= 0; --left) {
    sendClock(type, playerId, playerName, left, std::max(total, 1));
    if (left > 0) co_await tp::engine::seconds(1.0);
  }
  runStep(step);
}

// Decides the finish, whether the player sent it or the stored grouping was taken when time ran
// out. A valid show makes him the winner and opens the declare phase for the others; a wrong one
// folds him, and the next player goes on.
void Table::judgeFinish(int seat, const CardGroups& groups) {
  StopCoroutine(flow_);
  flow_ = {};
  Deal& d = *deal_;
  Seat& s = seats_[seat];
  if (isValidShow(groups, d.jokers)) {
    s.declared = true;
    s.shown = groups;
    s.groups13 = groups;
    s.dealPoints = 0;
    s.resultLabel = "Winner";
    auto animate = outgoing<AnimateDeclare>("animate_declare");
    animate.playerId = s.id;
    animate.isWon = true;
    BalanceData balance;
    balance.roundIndex = roundIndex_;
    balance.reward = formatPaise(d.potPaise);
    animate.balanceData = balance;
    sendAll(json::toJson(animate));
    const std::string result = json::toJson(resultRecord(false));
    lastResultJson_ = result;
    d.anyResultSent = true;
    sendAll(result);
    startDeclarePhase();
    return;
  }
  spdlog::info("table {}: wrong show by {}", roomId_, s.id);
  // The finish card has to be on the pile before foldSeat(), whose message carries the pile.
  d.pile.push_back(d.finishCard);
  d.finishCard.clear();
  d.finisher = -1;
  s.groups13 = groups;
  foldSeat(seat, config_.settings.wrongShowPoints, "Wrong Show", true, true);
  phase_ = Phase::Turn;
  if (activeCount() <= 1) {
    const int last = nextActiveAfter(seat);
    finishDeal(last >= 0 ? std::optional<int>(last) : std::nullopt);
    return;
  }
  startTurn(nextActiveAfter(seat));
}

void Table::startDeclarePhase() {
  phase_ = Phase::Declare;
  // Nobody else has cards left to show, so there is no point in running the clock.
  if (activeCount() == 0) {
    finishDeal(deal_->finisher);
    return;
  }
  flow_ = StartCoroutine(phaseClock("declare_clock", "", "",
                                    static_cast<int>(std::lround(config_.settings.declareSeconds)), kStepDeclareOver));
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    if (seats_[i].bot && isActive(static_cast<int>(i))) (void)StartCoroutine(botDeclare(static_cast<int>(i)));
  }
}

// Enters a loser's show and sends the interim result. The last missing show ends the deal, with
// the finisher as its winner.
void Table::recordShow(int seat, const CardGroups& groups) {
  Seat& s = seats_[seat];
  s.declared = true;
  s.shown = groups;
  s.groups13 = groups;
  s.dealPoints = shownPoints(groups, deal_->jokers);
  s.resultLabel = "Lost";
  auto animate = outgoing<AnimateDeclare>("animate_declare");
  animate.playerId = s.id;
  animate.isLost = true;
  sendAll(json::toJson(animate));
  const std::string result = json::toJson(resultRecord(false));
  lastResultJson_ = result;
  deal_->anyResultSent = true;
  sendAll(result);
  if (phase_ == Phase::Declare && activeCount() == 0) {
    StopCoroutine(flow_);
    flow_ = {};
    finishDeal(deal_->finisher);
  }
}

// Takes a seat out of the deal at the given points. It does not pass on the turn; callers do that
// afterwards. The owner's message contains his grouping, the one for the others does not.
void Table::foldSeat(int seat, int points, const std::string& label, bool wrongShow, bool announce) {
  Seat& s = seats_[seat];
  s.folded = true;
  s.dealPoints = points;
  s.resultLabel = label;
  if (!announce) return;
  auto fold = outgoing<FoldRound>("fold_player");
  fold.playerId = s.id;
  fold.points = points;
  fold.isInvalidDeclare = wrongShow;
  fold.droppedCards = deal_->pile;
  fold.cardHistory = cardHistory();
  const std::string others = json::toJson(fold);
  fold.cardHistory.reset();
  fold.cardGroups = convertLLtoString(s.groups13);
  sendOwnAndOthers(s.id, withHistoryOf(others, json::toJson(fold)), others);
}

// ---------------------------------------------------------------------------------------
// Results

void Table::finishDeal(std::optional<int> winner) {
  Deal& d = *deal_;
  // Clocks, shows and leavers can all lead here, and the first to arrive scores the deal.
  if (d.over) return;
  d.over = true;
  phase_ = Phase::Result;
  StopCoroutine(turnClock_);
  turnClock_ = {};
  StopCoroutine(flow_);
  flow_ = {};
  // Retires the routines of the last turn, including that of a computer player still thinking.
  ++turnNumber_;
  d.turnLive = false;
  if (!winner) d.voided = true;
  const bool points = config_.gameType == GameType::Points;
  for (int p : d.players) {
    Seat& s = seats_[p];
    // A void deal scores 0 for everybody and moves neither points nor chips.
    if (d.voided) {
      s.dealPoints = 0;
      s.resultLabel = "Void";
      continue;
    }
    if (p == *winner) {
      s.isWinner = true;
      s.dealPoints = 0;
      s.resultLabel = "Winner";
      continue;
    }
    if (!s.declared && !s.folded) {
      // Still in play when the others dropped out: counted as shown.
      s.dealPoints = shownPoints(s.groups13, d.jokers);
      s.resultLabel = "Lost";
    }
    // The bonus can bring a loser down to 0 but not below it: with a bonus of 10, 30 points become
    // 20 and 5 points become 0.
    if (s.jodiApplied) s.dealPoints = std::max(0, s.dealPoints - config_.settings.jodiBonusPoints);
  }
  if (!d.voided) {
    Seat& w = seats_[*winner];
    if (w.jodiApplied) w.dealPoints = 0;
    std::int64_t pot = 0;
    for (int p : d.players) {
      if (p == *winner) continue;
      Seat& s = seats_[p];
      // Money changes hands per deal on points tables only. At 50 paise a point, losers with 40
      // and 25 points lose 2000 and 1250 paise, so the pot is 3250. A house share of 10 % takes
      // 325, and the winner gets 2925.
      const std::int64_t loss = points ? s.dealPoints * config_.pointValuePaise : 0;
      s.dealAmountPaise = -loss;
      pot += loss;
      if (config_.gameType == GameType::Pool) s.totalPoints += s.dealPoints;
      if (config_.gameType == GameType::Deals) {
        // Chips just pass from loser to winner, so their sum stays the same through the whole
        // game.
        s.totalPoints -= s.dealPoints;
        w.totalPoints += s.dealPoints;
      }
    }
    d.potPaise = pot;
    w.dealAmountPaise = pot - houseShare(pot, config_.houseShareBasisPoints);
    if (config_.gameType == GameType::Pool) {
      for (int p : d.players) {
        Seat& s = seats_[p];
        // Reaching the limit is enough: 101 points in a pool of 101 put a player out. The winner
        // of the deal adds nothing and so cannot be put out by it.
        if (!s.left && s.totalPoints >= config_.poolLimit) {
          s.eliminated = true;
          s.resultLabel = "Eliminated";
        }
      }
    }
  }
  for (int p : d.players) {
    Seat& s = seats_[p];
    BalanceData balance;
    balance.roundIndex = roundIndex_;
    // The signed amount is spread over two fields, at least one of which is zero: -2000 paise
    // becomes a deduction of 2000 and a reward of 0.
    balance.deductAmount = formatPaise(std::max<std::int64_t>(0, -s.dealAmountPaise));
    balance.reward = formatPaise(std::max<std::int64_t>(0, s.dealAmountPaise));
    balance.isWon = s.isWinner;
    balance.isCollectAllowed = s.isWinner && points;
    // Appended before resultSequence() starts, because that routine reads the last entry.
    s.balances.push_back(balance);
  }
  writeAudit();
  (void)StartCoroutine(resultSequence(winner));
}

// Plays out the end of a deal: the losers first, the winner 2.5 s later, then the settlement, the
// final result and either the end of the game or the pause before the next deal.
tp::engine::Routine Table::resultSequence(std::optional<int> winner) {
  const bool points = config_.gameType == GameType::Points;
  // Is the room's game over after this deal?
  int remaining = 0;
  for (const Seat& s : seats_) remaining += (!s.left && !s.eliminated) ? 1 : 0;
  bool gameEnds = false;
  if (config_.gameType == GameType::Pool) gameEnds = remaining <= 1;
  // dealsPlayed_ rises when a deal starts, so a void deal uses up one of the dealCount deals too.
  if (config_.gameType == GameType::Deals) gameEnds = remaining <= 1 || dealsPlayed_ >= config_.dealCount;
  std::vector<int> gameWinners;
  if (gameEnds) {
    // Chips can be negative, so the search for the highest count starts from the smallest int.
    // Equal counts share the win: 180, 200 and 200 give two winners.
    int best = config_.gameType == GameType::Deals ? std::numeric_limits<int>::min() : 0;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
      const Seat& s = seats_[i];
      if (s.left || s.eliminated) continue;
      if (config_.gameType == GameType::Deals) {
        if (s.totalPoints > best) {
          best = s.totalPoints;
          gameWinners.clear();
        }
        if (s.totalPoints == best) gameWinners.push_back(static_cast<int>(i));
      } else {
        gameWinners.push_back(static_cast<int>(i));
      }
    }
  }
  if (winner) {
    const Deal& d = *deal_;
    for (int p : d.players) {
      if (p == *winner) continue;
      const Seat& s = seats_[p];
      auto animate = outgoing<AnimateDeclare>("animate_declare");
      animate.playerId = s.id;
      const bool dropped = s.resultLabel == "Drop" || s.resultLabel == "Middle Drop" || s.resultLabel == "Left";
      animate.isLost = !dropped;
      animate.isDropped = dropped;
      animate.isAnimateAllowed = points;
      animate.balanceData = s.balances.back();
      // The stored entry holds the player's own reward; the animation shows the whole pot in its
      // place.
      animate.balanceData->reward = formatPaise(d.potPaise);
      sendAll(json::toJson(animate));
    }
    co_await tp::engine::seconds(kLoserToWinnerSeconds);
    const Seat& w = seats_[*winner];
    auto animate = outgoing<AnimateDeclare>("animate_declare");
    animate.playerId = w.id;
    animate.isWon = true;
    animate.isAnimateAllowed = points;
    animate.balanceData = w.balances.back();
    animate.balanceData->isCollectAllowed =
        points || (gameEnds && std::find(gameWinners.begin(), gameWinners.end(), *winner) != gameWinners.end());
    sendAll(json::toJson(animate));
  }
  // The game's winners collect the prize: the client's end-of-game dialog names the players
  // whose rows carry a won entry that may collect (each winner's latest won deal).
  for (int p : gameWinners) {
    auto& balances = seats_[p].balances;
    const auto won = std::find_if(balances.rbegin(), balances.rend(), [](const BalanceData& b) { return b.isWon; });
    if (won != balances.rend()) won->isCollectAllowed = true;
  }
  settle(winner, gameEnds, gameWinners);
  UpdateResult final = resultRecord(true);
  if (gameEnds) {
    final.isPoolRummyCompleted = config_.gameType == GameType::Pool;
    final.isDealRummyCompleted = config_.gameType == GameType::Deals;
    showPrizeShares(final, gameWinners);
  }
  lastResultJson_ = json::toJson(final);
  deal_->anyResultSent = true;
  sendAll(lastResultJson_);
  co_await tp::engine::seconds(config_.settings.resultPauseSeconds);
  if (gameEnds) {
    gameOver();
    co_return;
  }
  phase_ = Phase::Pause;
  const int pause =
      static_cast<int>(std::lround(points ? config_.settings.nextGameSeconds : config_.settings.nextGameSecondsPool));
  // trySplit() measures its two-second cutoff against this moment.
  pauseEndsAt_ = now() + pause;
  flow_ = StartCoroutine(phaseClock("wait_clock", "", "", pause, kStepPauseOver));
  offerSplit();
}

// Offers a split when two or three pool players are left and each of them has at least the minimum
// points for this pool. One player below the minimum rules it out for all.
void Table::offerSplit() {
  splitOffered_.clear();
  splitAsked_.clear();
  if (config_.gameType != GameType::Pool) return;
  std::vector<int> remaining;
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    if (!seats_[i].left && !seats_[i].eliminated) remaining.push_back(static_cast<int>(i));
  }
  const int least = config_.poolLimit == 201 ? config_.settings.splitMinPoints201 : config_.settings.splitMinPoints101;
  if (remaining.size() < 2 || remaining.size() > 3) return;
  if (std::any_of(remaining.begin(), remaining.end(), [&](int p) { return seats_[p].totalPoints < least; })) return;
  splitOffered_ = remaining;
  // Each is offered the share he would be paid, the odd paisa included.
  const auto shares = prizeShares(poolPaise(), remaining);
  for (const auto& [p, share] : shares) {
    if (seats_[p].bot) {
      splitAsked_.push_back(p);  // a computer player takes a split whenever one is offered
      continue;
    }
    auto offer = outgoing<SplitReward>("split_reward_allowed");
    offer.playerId = seats_[p].id;
    offer.rewardAmount = formatPaise(share);
    out_.sendTo(seats_[p].id, json::toJson(offer));
  }
}

// The result stays up for closeAfterGameSeconds. After that runStep() sends the closing message
// and, one more wait later, empties the room.
void Table::gameOver() {
  phase_ = Phase::Over;
  spdlog::info("table {}: game over", roomId_);
  flow_ = StartCoroutine(waitThen(config_.settings.closeAfterGameSeconds, kStepCloseMessage));
}

// Pool and deals go straight on with the same seats, to which their points or chips belong. A
// points table makes up its seating anew for the next game.
void Table::afterPause() {
  if (config_.gameType != GameType::Points) {
    startDeal();
    return;
  }
  // Dropped first, because its seat indices would be wrong once seats are erased below.
  deal_.reset();
  std::erase_if(seats_, [](const Seat& s) { return s.left; });
  // Players who are away sit out until they are back; waiting players take seats, and a
  // computer player gives up its seat for each of them.
  for (auto it = seats_.begin(); it != seats_.end();) {
    const Member* m = it->bot ? nullptr : memberOf(it->id);
    if (!it->bot && (m == nullptr || m->away)) {
      if (m != nullptr) arrivals_.push_back(it->id);
      it = seats_.erase(it);
    } else {
      ++it;
    }
  }
  // A separate list, since the loop over it erases from arrivals_.
  std::vector<std::string> ready;
  for (const std::string& id : arrivals_) {
    const Member* m = memberOf(id);
    if (m != nullptr && m->present && !m->away && (!config_.paid() || m->identified)) ready.push_back(id);
  }
  for (const std::string& id : ready) {
    if (static_cast<int>(seats_.size()) >= config_.maxPlayers) {
      auto bot = std::find_if(seats_.begin(), seats_.end(), [](const Seat& s) { return s.bot; });
      if (bot == seats_.end()) break;
      seats_.erase(bot);
    }
    const Member* m = memberOf(id);
    Seat s;
    s.id = id;
    s.userId = m->userId;
    s.name = m->name;
    s.avatar = m->avatar;
    seats_.push_back(std::move(s));
    std::erase(arrivals_, id);
  }
  const bool anyHuman = std::any_of(seats_.begin(), seats_.end(), [](const Seat& s) { return !s.bot; });
  // The seats may have new numbers by now, so the old first player no longer means anything.
  previousFirst_ = -1;
  refreshOpen();
  if (anyHuman && seats_.size() >= 2) {
    if (config_.paid()) {
      phase_ = Phase::Preparing;
      sendTableInfoToAll();
      // There is no extra preparation time between points games: the deal starts with the answer
      // to the last debit.
      prepareTimeOver_ = true;
      startDebits();
      // Covers the case that no debit was sent. If the answers came in before startDebits()
      // returned, the deal has already started, and the look at the phase keeps it from starting
      // twice.
      if (debitsOutstanding_ == 0 && phase_ == Phase::Preparing) startDeal();
    } else {
      startDeal();
    }
  } else {
    returnToWaiting();
  }
}

// ---------------------------------------------------------------------------------------
// Money (paid tables)

void Table::checkIdentity(std::string memberId, const std::string& userId, const std::string& token) {
  Member* member = memberOf(memberId);
  if (member == nullptr) return;
  // A paid seat needs an identity confirmed by the back end, so a table without a back end turns
  // the player away too.
  if (money_.api == nullptr || !isPlainId(userId) || token.empty()) {
    closePrivately(memberId, "Your session is not valid. Please sign in again.");
    leaveFlow(memberId, false, false);
    return;
  }
  // Keeps a repeated "update_player_info" from starting a second request.
  member->checking = true;
  money_.api->send("GET", "players/" + userId, "", token, alive_, [this, memberId, userId](const ApiAnswer& answer) {
    Member* m = memberOf(memberId);
    if (m == nullptr) return;
    m->checking = false;
    if (answer.status == ApiStatus::Unreachable || answer.status == ApiStatus::Unauthorized) {
      spdlog::warn("table {}: identity of {} not checked: back end unreachable", roomId_, memberId);
      return;  // waits unseated; its next "update_player_info" tries again
    }
    if (answer.status == ApiStatus::Refused) {
      closePrivately(memberId, "Your session is not valid. Please sign in again.");
      leaveFlow(memberId, false, false);
      return;
    }
    // Tested when the answer is in, not when the request goes out. If two connections of one user
    // are checked at the same time, the first answer gets the place and the second connection is
    // sent away.
    for (const auto& [id, other] : members_) {
      if (id != memberId && other.identified && other.userId == userId) {
        closePrivately(memberId, "You are already at this table.");
        leaveFlow(memberId, false, false);
        // leaveFlow() has erased m and changed the map under this loop, so the callback has to end
        // here.
        return;
      }
    }
    m->identified = true;
    m->userId = userId;
    applyProfile(*m, answer.body);
    sendBalance(userId, answer.body);
    if (phase_ == Phase::Waiting) maybeStart();
  });
}

// Passes a balance from a back-end answer to the member with that user id. An answer that is
// unreadable or has no balance is skipped without a message.
void Table::sendBalance(const std::string& userId, const std::string& answerBody) {
  boost::system::error_code ec;
  const auto body = boost::json::parse(answerBody, ec);
  if (ec || !body.is_object() || !body.as_object().contains("balance")) return;
  for (const auto& [id, member] : members_) {
    if (member.userId != userId || !member.identified) continue;
    auto balance = outgoing<PlayerInfo>("update_player_balance");
    balance.playerId = id;
    balance.playerBalance = textOf(body.as_object().at("balance"));
    out_.sendTo(id, json::toJson(balance));
  }
}

// Charges the human seats before a deal. debitsOutstanding_ counts the open requests, and the last
// answer decides in onDebitAnswered() whether the deal can start.
void Table::startDebits() {
  if (money_.api == nullptr || money_.settler == nullptr) return;
  const bool points = config_.gameType == GameType::Points;
  // Points: the deal about to start; pool and deals: the room's one game.
  const std::string gameId = gameIdFor(points ? gameHistoryId_ + 1 : 1);
  // On points tables this is a hold worth 80 points, 4000 paise at 50 paise a point, from which
  // settle() returns what the player did not lose. Pool and deals charge the fixed entry fee.
  const std::int64_t amount = points ? 80 * config_.pointValuePaise : config_.entryFeePaise;
  confirmedEntries_.clear();
  currentGameSettled_ = false;
  debitUnreachable_ = false;
  std::vector<std::string> refused;
  for (const Seat& s : seats_) {
    if (s.bot || s.left || s.eliminated) continue;
    ++debitsOutstanding_;
    const std::string body = jsonText({{"userId", s.userId}, {"amount", formatPaise(amount)}, {"currency", "INR"}});
    money_.api->send("POST", "games/" + gameId + "/entries", body, std::nullopt, alive_,
                     [this, gameId, userId = s.userId, seatId = s.id, amount](const ApiAnswer& answer) {
                       --debitsOutstanding_;
                       if (answer.status == ApiStatus::Done) {
                         // The entry goes into the journal as well, where Settler::resume() finds
                         // it after a stop of the server and refunds it if the game was not
                         // settled.
                         money_.settler->recordEntry({gameId, userId, amount});
                         confirmedEntries_.emplace_back(userId, amount);
                         sendBalance(userId, answer.body);
                       } else if (answer.status == ApiStatus::Refused) {
                         spdlog::info("table {}: entry of {} refused ({})", roomId_, userId, answer.code);
                         // Looked up by id, because the seats may have shifted since the request
                         // went out.
                         const int seat = seatOf(seatId);
                         if (seat >= 0) {
                           closePrivately(seatId, "Insufficient Balance.");
                           // No deal starts while debits are open, so removing the seat upsets no
                           // stored index.
                           seats_.erase(seats_.begin() + seat);
                           members_.erase(seatId);
                           out_.removeMember(seatId);
                         }
                       } else {
                         // One request without a usable answer is enough to call off the start for
                         // everybody.
                         debitUnreachable_ = true;
                       }
                       onDebitAnswered();
                     });
  }
}

// Acts on the last open debit. With fewer than two paid players or an unreachable back end the
// start is called off: confirmed fees go back and the table waits again.
void Table::onDebitAnswered() {
  if (debitsOutstanding_ > 0 || closed_) return;
  const std::string gameId = gameIdFor(config_.gameType == GameType::Points ? gameHistoryId_ + 1 : 1);
  int seated = 0;
  for (const Seat& s : seats_) seated += (!s.bot && !s.left && !s.eliminated) ? 1 : 0;
  if (debitUnreachable_ || seated < 2) {
    refundConfirmed(gameId);
    if (debitUnreachable_) {
      auto close = outgoing<CloseMsg>("close_msg");
      close.MSg = "The game could not start. No amount has been charged.";
      sendAll(json::toJson(close));
    }
    StopCoroutine(flow_);
    gameStarted_ = false;
    // Without this block the same players would set off the next attempt at once. Even with
    // waitSeconds at 0 it lasts 1 s.
    startBlockedUntil_ = now() + std::max(config_.waitSeconds, 1.0);
    returnToWaiting();
    return;
  }
  if (prepareTimeOver_ && phase_ == Phase::Preparing) startDeal();
}

// Hands back the fees confirmed for the current game. The list is emptied and currentGameSettled_
// is set, so a second call or a later settle() for the same game does nothing.
void Table::refundConfirmed(const std::string& gameId) {
  if (money_.settler == nullptr || confirmedEntries_.empty() || currentGameSettled_) return;
  std::vector<JournalCall> calls;
  for (const auto& [userId, paise] : confirmedEntries_) calls.push_back(Settler::refund(gameId, userId));
  confirmedEntries_.clear();
  currentGameSettled_ = true;
  // The back end answers a repeated entry with its first answer, refunded or not: whatever
  // this room charges next goes under game ids never used before.
  renewRoomNonce();
  // The settler serves other tables as well and can outlive this one, so the callback looks at the
  // weak pointer before it touches the table.
  std::weak_ptr<int> alive = alive_;
  money_.settler->settle(gameId, std::move(calls), [this, alive](const JournalCall& call, const ApiAnswer& answer) {
    if (!alive.expired()) sendBalance(call.userId, answer.body);
  });
}

std::vector<std::pair<int, std::int64_t>> Table::prizeShares(std::int64_t pool, const std::vector<int>& winners) const {
  // The remainder goes to the first winners by standing (fewest points in pool, most chips in
  // deals), then seat order.
  std::vector<int> ordered = winners;
  // The stable sort keeps the incoming order among equals. That order is seat order, because the
  // callers collect the winners in a loop over seats_.
  std::stable_sort(ordered.begin(), ordered.end(), [&](int a, int b) {
    return config_.gameType == GameType::Pool ? seats_[a].totalPoints < seats_[b].totalPoints
                                              : seats_[a].totalPoints > seats_[b].totalPoints;
  });
  const auto amounts = shareOut(pool - houseShare(pool, config_.houseShareBasisPoints), ordered.size());
  std::vector<std::pair<int, std::int64_t>> shares;
  // As an example, 100 paise for three winners make 34, 33 and 33, with the extra paisa going to
  // the best placed.
  for (std::size_t i = 0; i < ordered.size(); ++i) shares.emplace_back(ordered[i], amounts[i]);
  return shares;
}

// Writes the prize into the rows of the winners, which are matched by seat id. In a deals game
// they are also labelled as winners, since the label from the last deal may say otherwise.
void Table::showPrizeShares(UpdateResult& result, const std::vector<int>& winners) const {
  const auto shares = prizeShares(poolPaise(), winners);
  for (auto& row : result.players) {
    for (const auto& [seat, amount] : shares) {
      if (seats_[seat].id != row.playerServerId) continue;
      row.amount = formatPaise(amount);
      if (config_.gameType == GameType::Deals) row.playerResult = "Winner";
    }
  }
}

std::int64_t Table::poolPaise() const {
  std::int64_t pool = 0;
  // Eliminated players and those who left during the game still count, because their seats stay
  // and their fees remain in the prize.
  for (const Seat& s : seats_) pool += s.bot ? 0 : config_.entryFeePaise;
  return pool;
}

// Turns a finished game into journal calls: first refunds for those who were not dealt in, then
// the payouts, and the result report last. Points tables settle after each deal, pool and deals at
// the end of the game. currentGameSettled_ keeps a game from being settled twice.
void Table::settle(std::optional<int> winner, bool gameEnds, const std::vector<int>& gameWinners) {
  if (money_.settler == nullptr || !config_.paid() || currentGameSettled_) return;
  const bool points = config_.gameType == GameType::Points;
  if (!points && !gameEnds) return;
  const std::string gameId = currentGameId();
  // A void points deal has no losers, so the holds go back whole.
  if (!winner && points) {
    refundConfirmed(gameId);
    return;
  }
  // A local copy by user id, since confirmedEntries_ is cleared before the calls are handed over.
  std::map<std::string, std::int64_t> entered(confirmedEntries_.begin(), confirmedEntries_.end());
  // A player charged for this game who left before its deal started took no part: his entry
  // goes back. Whoever was dealt in (pool and deals: seated at any deal) is settled below.
  std::vector<JournalCall> calls;
  {
    std::set<std::string> dealtIn;
    if (points) {
      for (int p : deal_->players) dealtIn.insert(seats_[p].userId);
    } else {
      for (const Seat& s : seats_) dealtIn.insert(s.userId);
    }
    for (auto it = entered.begin(); it != entered.end();) {
      if (dealtIn.count(it->first) != 0) {
        ++it;
        continue;
      }
      calls.push_back(Settler::refund(gameId, it->first));
      it = entered.erase(it);
    }
  }
  std::map<std::string, std::int64_t> payouts;
  // What each winner won, as the result report and the player's statistics count it: the pot
  // less the house's share on a points deal (the returned hold is the player's own money), the
  // prize share in pool and deals.
  std::map<std::string, std::int64_t> winnings;
  if (points) {
    const std::int64_t hold = 80 * config_.pointValuePaise;
    const Seat& w = seats_[*winner];
    for (int p : deal_->players) {
      const Seat& s = seats_[p];
      if (s.bot || entered.count(s.userId) == 0) continue;
      if (p == *winner) continue;
      // With a hold of 4000 paise at 50 paise a point, a loser with 40 points loses 2000 and gets
      // 2000 back. From 80 points on nothing is returned. The winner gets his hold back plus his
      // winnings.
      const std::int64_t loss = std::min(hold, -s.dealAmountPaise);
      payouts[s.userId] = hold - loss;
    }
    payouts[w.userId] = hold + w.dealAmountPaise;
    winnings[w.userId] = w.dealAmountPaise;
  } else {
    // The prize is summed from the confirmed fees that remain after the refunds above, not from
    // the number of seats.
    std::int64_t pool = 0;
    for (const auto& [userId, paise] : entered) pool += paise;
    for (const auto& [seat, amount] : prizeShares(pool, gameWinners)) {
      payouts[seats_[seat].userId] = amount;
      winnings[seats_[seat].userId] = amount;
    }
  }
  for (const auto& [userId, amount] : payouts) {
    // A payout of 0 is left out, and a user without a confirmed fee gets none.
    if (amount <= 0 || entered.count(userId) == 0) continue;
    JournalCall call;
    call.gameId = gameId;
    call.kind = "payout";
    call.userId = userId;
    call.path = "games/" + gameId + "/payouts";
    call.body = jsonText({{"userId", userId}, {"amount", formatPaise(amount)}});
    calls.push_back(std::move(call));
  }
  boost::json::array players;
  // Lists the players who paid and were dealt in. The position has two values: 1 for a winner and
  // 2 for the others.
  for (const Seat& s : seats_) {
    if (s.bot || entered.count(s.userId) == 0) continue;
    const auto won = winnings.find(s.userId);
    const bool isWinner = won != winnings.end();
    const int shown = points ? s.dealPoints : s.totalPoints;
    players.push_back(boost::json::object{{"userId", s.userId},
                                          {"points", shown},
                                          {"position", isWinner ? 1 : 2},
                                          {"won", isWinner},
                                          {"amount", formatPaise(isWinner ? won->second : 0)}});
  }
  const std::string gameType = points                               ? "points"
                               : config_.gameType == GameType::Pool ? "pool_" + std::to_string(config_.poolLimit)
                                                                    : "deals_" + std::to_string(config_.dealCount);
  JournalCall result;
  result.gameId = gameId;
  result.kind = "result";
  result.path = "games/" + gameId + "/result";
  result.body = jsonText({{"tableId", roomId_}, {"gameType", gameType}, {"players", std::move(players)}});
  calls.push_back(std::move(result));
  currentGameSettled_ = true;
  confirmedEntries_.clear();
  std::weak_ptr<int> alive = alive_;
  money_.settler->settle(gameId, std::move(calls), [this, alive](const JournalCall& call, const ApiAnswer& answer) {
    if (!alive.expired() && call.kind == "payout") sendBalance(call.userId, answer.body);
  });
}

// Written by finishDeal() for a deal that ended and by roomDestroyed() for one that was broken
// off. Salt, shuffled order and reshuffles together allow the cards to be checked against the
// commitment.
void Table::writeAudit() {
  if (audit_ == nullptr || !deal_) return;
  const Deal& d = *deal_;
  DealRecord record;
  record.table = roomId_;
  record.gameId = roomId_ + "-" + std::to_string(config_.gameType == GameType::Points ? gameHistoryId_ : 1);
  record.deal = gameHistoryId_;
  record.roundIndex = roundIndex_;
  record.startedAt = d.startedAt;
  record.endedAt = utcNow();
  record.commitment = d.commitment;
  record.salt = d.salt;
  record.order = codesOf(d.order);
  for (int p : d.players) record.seats.push_back(seats_[p].id);
  record.firstPlayer = seats_[d.first].id;
  record.toss = d.toss;
  record.reshuffles = d.reshuffles;
  record.outcome = d.voided ? "void" : "won";
  audit_->append(std::move(record));
}

// ---------------------------------------------------------------------------------------
// Computer players

BotPolicy& Table::bots() {
  // Created on first use, so a table without computer players does without it.
  if (!bots_) bots_ = std::make_unique<BotPolicy>(config_.settings.botFirstDropPoints);
  return *bots_;
}

// Contains what a human in that seat could see: his own hand, the top of the pile and the jokers,
// but no other hand and nothing of the closed deck.
BotView Table::botView(int seat) const {
  BotView view;
  view.hand = seats_[seat].hand;
  view.openTop = deal_->pile.empty() ? "" : deal_->pile.back();
  view.jokers = deal_->jokers;
  view.firstTurn = seats_[seat].firstTurn;
  view.jodiAvailable = seats_[seat].jodiAvailable;
  return view;
}

std::string Table::groupsText(int seat, bool fourteen) const {
  return convertLLtoString(fourteen ? seats_[seat].groups14 : seats_[seat].groups13);
}

// Plays a computer player's turn through the same try functions as a human's, so the same checks
// apply to it. It thinks once before the draw and once before the discard.
tp::engine::Routine Table::botTurn(int seat, int turnNumber) {
  const auto& settings = config_.settings;
  // Each think ends at least 3 s before the clock would show 1.
  auto think = [&]() {
    const double span = settings.botThinkMaxSeconds - settings.botThinkMinSeconds;
    const double wanted = settings.botThinkMinSeconds + span * (uniformBelow(random_, 1001) / 1000.0);
    // With a 30 s turn of which 2 s have gone, the limit is 24 s from now. If the moment has
    // passed, the wait becomes 0.
    const double latest = deal_->turnStartedAt + settings.turnSeconds - 1 - 3 - now();
    return std::max(0.0, std::min(wanted, latest));
  };
  // The turn number is compared first. After the end of a deal it differs, so deal_, which may be
  // gone by then, is not touched.
  auto stillMine = [&]() { return turnNumber == turnNumber_ && phase_ == Phase::Turn && deal_->turn == seat; };
  co_await tp::engine::seconds(think());
  if (!stillMine()) co_return;
  if (seats_[seat].jodiAvailable && config_.jodi) (void)tryJodi(seat);
  if (seats_[seat].firstTurn && bots().dropsAtFirstTurn(botView(seat))) {
    (void)tryFold(seat);
    co_return;
  }
  const bool open = bots().drawsOpenTop(botView(seat));
  if (const std::string why = tryDraw(seat, !open, groupsText(seat, false)); !why.empty()) {
    spdlog::error("table {}: computer player {} refused a draw: {}", roomId_, seats_[seat].id, why);
    co_return;
  }
  // The draw may have ended the deal because no card was left.
  if (!stillMine()) co_return;
  co_await tp::engine::seconds(think());
  if (!stillMine()) co_return;
  const BotDiscard choice = bots().discard(botView(seat));
  // The rule check runs here once more, so a mistaken finish becomes a plain discard instead of a
  // wrong show.
  const bool finish = choice.finish && isValidShow(choice.groupsAfter, deal_->jokers);
  const std::string why = tryDiscard(seat, choice.card, positionOf(seats_[seat].groups14, choice.card), false,
                                     convertLLtoString(choice.groupsAfter), finish);
  if (!why.empty()) spdlog::error("table {}: computer player {} refused a discard: {}", roomId_, seats_[seat].id, why);
}

tp::engine::Routine Table::botDeclare(int seat) {
  const auto& settings = config_.settings;
  const double span = settings.botThinkMaxSeconds - settings.botThinkMinSeconds;
  const double wanted = settings.botThinkMinSeconds + span * (uniformBelow(random_, 1001) / 1000.0);
  const double limit = phase_ == Phase::Finish ? settings.finishSeconds : settings.declareSeconds;
  // Answers at least 4 s before the phase clock ends, so no more than 26 of 30 s are used.
  co_await tp::engine::seconds(std::max(0.0, std::min(wanted, limit - 4)));
  // The deal may have ended or moved on during the wait, for example because the last opponent
  // left.
  if (!deal_ || deal_->over) co_return;
  const bool due = (phase_ == Phase::Finish && deal_->finisher == seat) || (phase_ == Phase::Declare && isActive(seat));
  if (!due) co_return;
  const std::string why = tryDeclare(seat, convertLLtoString(bots().declaration(botView(seat))));
  if (!why.empty()) spdlog::error("table {}: computer player {} refused a show: {}", roomId_, seats_[seat].id, why);
}

// ---------------------------------------------------------------------------------------
// Messages

void Table::sendAll(const std::string& json) { out_.sendToAll(json); }

void Table::sendOwnAndOthers(const std::string& owner, const std::string& own, const std::string& others) {
  const auto& members = out_.members();
  // A computer player or somebody who has just left is not on the roster. The text for the owner
  // is then skipped, and the others still hear of the move.
  if (std::find(members.begin(), members.end(), owner) != members.end()) out_.sendTo(owner, own);
  out_.sendToAllExcept(owner, others);
}

// The caller has to put the card on the pile first, since both texts carry the pile. As with a
// finish, the others get a fixed position instead of the card's place in the hand.
void Table::sendDiscard(const std::string& owner, const std::string& card, const std::string& ownPosition,
                        bool dragged) {
  auto echo = outgoing<CardRemove>("drop_card");
  echo.playerId = owner;
  echo.Cardname = card;
  echo.cardpos = "0_0";
  echo.droppedCards = deal_->pile;
  echo.cardHistory = cardHistory();
  const std::string others = json::toJson(echo);
  echo.cardHistory.reset();
  echo.cardpos = ownPosition;
  echo.isDragged = dragged;
  sendOwnAndOthers(owner, withHistoryOf(others, json::toJson(echo)), others);
}

void Table::sendClock(const std::string& type, const std::string& playerId, const std::string& playerName, int left,
                      int total, bool toOwnOnly) {
  auto clock = outgoing<Clock>(type.c_str());
  clock.PlayerId = playerId;
  clock.PlayerName = playerName;
  clock.ClockTime = left;
  clock.Totaltime = total;
  clock.deckCount = deal_ ? static_cast<int>(codeCount(deal_->closed)) : 0;
  if (toOwnOnly) out_.sendTo(playerId, json::toJson(clock));
  else sendAll(json::toJson(clock));
}

// The open pile and the discards of each player dealt in, leavers included; empty without a deal.
CardHistory Table::cardHistory() const {
  CardHistory history;
  if (!deal_) return history;
  history.openDeck = deal_->pile;
  for (int p : deal_->players) {
    PlayerDroppedCards entry;
    entry.playerId = seats_[p].id;
    entry.playerName = seats_[p].name;
    entry.droppedCards = seats_[p].discards;
    history.playersDroppedCards.push_back(std::move(entry));
  }
  return history;
}

// Fills in the cards of a seat. Callers have to make sure that the record goes to the owner of
// that seat and to nobody else.
void Table::revealHand(PlayerData& pd, int seat) const {
  if (!deal_) return;
  const Seat& s = seats_[seat];
  pd.playerCards = s.hand;
  pd.PlayerCardGroups13 = convertLLtoString(s.groups13);
  if (s.hand.size() == 14) pd.PlayerCardGroups14 = convertLLtoString(s.groups14);
  pd.isJodiAvailable = s.jodiAvailable;
}

PlayerData Table::playerData(int seat, const std::string& recipient) const {
  const Seat& s = seats_[seat];
  PlayerData pd;
  pd.playerName = s.name;
  pd.avtarIndex = s.avatar;
  pd.isBot = s.bot;
  pd.playerServerId = s.id;
  pd.PlayerIndex = seat;
  pd.TotalPoints = config_.gameType == GameType::Points ? 0 : s.totalPoints;
  // Callers pass an empty recipient to get a row without cards, as the shared table_info and the
  // result records need it.
  if (recipient == s.id && !s.bot) revealHand(pd, seat);
  pd.isDropped = s.left || s.eliminated;
  // A leaver is folded as far as the deal goes, but clients see him as dropped rather than as a
  // fold.
  pd.isPlayerFold = s.folded && s.resultLabel != "Left";
  pd.isPlayerDeclared = s.declared;
  pd.isFirstTurn = s.firstTurn;
  pd.amount = "0.00";
  pd.totalAmount = "0.00";
  return pd;
}

namespace {

template <class Record>
void fillInfo(Record& record, const TableConfig& config, const std::string& roomId) {
  record.roomId = roomId;
  record.firstFoldPoints = config.firstDropPoints();
  record.lateFoldPoints = config.middleDropPoints();
  record.isPoolRummy = config.gameType == GameType::Pool;
  record.isDealRummy = config.gameType == GameType::Deals;
  const std::string fee =
      formatPaise(config.gameType == GameType::Points ? config.pointValuePaise * 80 : config.entryFeePaise);
  // Keys and values are two parallel lists, so an addition has to go into both at the same place.
  record.InfoKeys = {"Table Id", "Game", "Entry Fee"};
  record.InfoValues = {roomId, config.gameName(), fee};
  switch (config.gameType) {
    case GameType::Points:
      record.InfoKeys.push_back("Point Value");
      record.InfoValues.push_back(formatPaise(config.pointValuePaise));
      break;
    case GameType::Pool:
      record.InfoKeys.push_back("Pool Limit");
      record.InfoValues.push_back(std::to_string(config.poolLimit));
      break;
    case GameType::Deals:
      record.InfoKeys.push_back("Deals");
      record.InfoValues.push_back(std::to_string(config.dealCount));
      break;
  }
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"First Drop", std::to_string(config.firstDropPoints())},
        {"Middle Drop", std::to_string(config.middleDropPoints())},
        {"Full Count", std::to_string(config.settings.wrongShowPoints)},
        {"Turn Time", std::to_string(static_cast<int>(std::lround(config.settings.turnSeconds)))}}) {
    record.InfoKeys.push_back(key);
    record.InfoValues.push_back(value);
  }
}

}  // namespace

// Builds the state for one recipient in stages: the facts of the game first, the seats from the
// preparation on, and the jokers, pile and history once there is a deal. The early returns leave
// the later fields at their defaults.
TableInfo Table::tableInfo(const std::string& recipient) const {
  auto ti = outgoing<TableInfo>("table_info");
  fillInfo(ti, config_, roomId_);
  ti.AlertClockTime = static_cast<int>(std::lround(config_.settings.alertClockSeconds));
  // Number 1 is also shown before the first deal, when the counter has not been raised yet.
  ti.gameHistoryId = std::max(gameHistoryId_, 1);
  ti.totalRewardAmount = "0.00";
  if (config_.gameType != GameType::Points && config_.paid()) {
    // The prize of the room's one game: the seated players' fees less the house's share.
    const std::int64_t pool = poolPaise();
    ti.totalRewardAmount = formatPaise(pool - houseShare(pool, config_.houseShareBasisPoints));
  }
  ti.cardHistory = CardHistory{};
  if (phase_ == Phase::Waiting) return ti;
  for (std::size_t i = 0; i < seats_.size(); ++i) ti.players.push_back(playerData(static_cast<int>(i), recipient));
  if (phase_ == Phase::Preparing || !deal_) {
    ti.isPreparingGame = phase_ == Phase::Preparing;
    return ti;
  }
  ti.roundIndex = roundIndex_;
  ti.jokerCards = deal_->jokers.jokerCards;
  ti.papluCards = deal_->jokers.papluCards;
  ti.droppedCards = deal_->pile;
  ti.cardHistory = cardHistory();
  ti.StartToken = deal_->commitment;
  return ti;
}

// The same state as a table_info in the shape of a board update, filled from it so that the two
// agree. Once a result has been sent, it is included, so a client that comes back sees it too.
TableUpdate Table::tableUpdate(const std::string& recipient) const {
  const TableInfo ti = tableInfo(recipient);
  auto tu = outgoing<TableUpdate>("board_update");
  tu.players = ti.players;
  tu.StartToken = ti.StartToken;
  tu.roomId = ti.roomId;
  tu.jokerCards = ti.jokerCards;
  tu.papluCards = ti.papluCards;
  tu.droppedCards = ti.droppedCards;
  tu.cardHistory = ti.cardHistory;
  tu.firstFoldPoints = ti.firstFoldPoints;
  tu.lateFoldPoints = ti.lateFoldPoints;
  tu.isPoolRummy = ti.isPoolRummy;
  tu.isDealRummy = ti.isDealRummy;
  tu.isPreparingGame = ti.isPreparingGame;
  tu.InfoKeys = ti.InfoKeys;
  tu.InfoValues = ti.InfoValues;
  tu.totalRewardAmount = ti.totalRewardAmount;
  tu.roundIndex = ti.roundIndex;
  tu.gameHistoryId = ti.gameHistoryId;
  if (deal_ && deal_->anyResultSent) {
    tu.resultJson = lastResultJson_;
    tu.isShowingResult = true;
  }
  return tu;
}

// Adds the toss cards and the first player, which go out with the message at the start of a deal
// only.
void Table::markDealStart(TableInfo& ti) const {
  if (!deal_) return;
  for (auto& pd : ti.players) {
    const Seat& s = seats_[static_cast<std::size_t>(pd.PlayerIndex)];
    pd.StartCard = s.startCard;
    pd.isFirstPlayer = pd.PlayerIndex == deal_->first;
  }
}

void Table::sendTableInfo(const std::string& member, bool dealStart) {
  TableInfo ti = tableInfo(member);
  if (dealStart) markDealStart(ti);
  out_.sendTo(member, json::toJson(ti));
}

void Table::sendTableInfoToAll(bool dealStart) {
  // One record for everybody: each seated member's text shows its own hand, the rest share
  // one text without any.
  TableInfo ti = tableInfo("");
  if (dealStart) markDealStart(ti);
  std::string shared;
  for (const std::string& member : out_.members()) {
    const int seat = seatOf(member);
    const auto row = std::find_if(ti.players.begin(), ti.players.end(),
                                  [&](const PlayerData& pd) { return pd.PlayerIndex == seat; });
    // Members without a seat, and everybody while there is no deal, take the shared text. It is
    // written once, when the first of them needs it.
    if (seat < 0 || row == ti.players.end() || !deal_) {
      if (shared.empty()) shared = json::toJson(ti);
      out_.sendTo(member, shared);
      continue;
    }
    // The row is put back after sending; otherwise the next member's text would show this hand.
    const PlayerData hidden = *row;
    revealHand(*row, seat);
    out_.sendTo(member, json::toJson(ti));
    *row = hidden;
  }
}

void Table::sendTableUpdate(const std::string& member) {
  // Before a deal there is no board to update, so a table_info takes its place.
  if (phase_ == Phase::Waiting || phase_ == Phase::Preparing || !deal_) {
    sendTableInfo(member);
    return;
  }
  out_.sendTo(member, json::toJson(tableUpdate(member)));
}

// The result table, either interim or final; it needs deal_. The interim one leaves out the cards,
// label and valid groups of players who have neither shown nor folded yet.
UpdateResult Table::resultRecord(bool final) const {
  auto ur = outgoing<UpdateResult>("update_result");
  ur.jokerCards = deal_->jokers.jokerCards;
  ur.papluCards = deal_->jokers.papluCards;
  ur.isGameOver = final;
  ur.roundIndex = roundIndex_;
  for (std::size_t i = 0; i < seats_.size(); ++i) {
    const Seat& s = seats_[i];
    PlayerData row = playerData(static_cast<int>(i), "");
    const bool dealt =
        std::find(deal_->players.begin(), deal_->players.end(), static_cast<int>(i)) != deal_->players.end();
    if (!dealt) {
      row.playerResult = "-";
      // Marks a seat that was not dealt in, as opposed to one that scored 0.
      row.points = -1;
      ur.players.push_back(std::move(row));
      continue;
    }
    const bool revealed = final || s.declared || s.folded;
    // A folded player has laid down no show, so his stored grouping is listed.
    const CardGroups& groups = s.shown.empty() ? s.groups13 : s.shown;
    if (revealed) {
      row.PlayerCardGroups13 = convertLLtoString(groups);
      row.validCardgroupIdList = groupStatusIds(groups, deal_->jokers);
    }
    row.playerResult = final ? s.resultLabel : (s.declared || s.folded ? s.resultLabel : "");
    row.points = s.dealPoints;
    if (final && config_.gameType == GameType::Points) row.amount = formatPaise(s.dealAmountPaise);
    // The chips won or lost since the start of the game, written as an amount at 100 paise a chip:
    // 200 chips after a start with 160 give 4000 paise.
    if (config_.gameType == GameType::Deals)
      row.totalAmount = formatPaise(
          static_cast<std::int64_t>(s.totalPoints - config_.settings.dealChipsPerDeal * config_.dealCount) * 100);
    row.balanceDataList = s.balances;
    ur.players.push_back(std::move(row));
  }
  return ur;
}

// ---------------------------------------------------------------------------------------
// Checks

std::string Table::cardCheck() const {
  if (!deal_) return {};
  // Each card has to be in exactly one place: a hand, the closed deck, the pile, the finish card
  // or the cut. Hands of folded players and leavers count too. Comparing sorted lists reveals a
  // lost card as well as a doubled one.
  std::vector<std::string> all;
  for (int p : deal_->players) all.insert(all.end(), seats_[p].hand.begin(), seats_[p].hand.end());
  const auto closed = codesOf(deal_->closed);
  all.insert(all.end(), closed.begin(), closed.end());
  all.insert(all.end(), deal_->pile.begin(), deal_->pile.end());
  if (!deal_->finishCard.empty()) all.push_back(deal_->finishCard);
  all.push_back(deal_->cut);
  if (sortedCodes(all) != sortedCodes(identityDeck()))
    return "the cards in play are not the 106 of the decks (" + std::to_string(all.size()) + " found)";
  for (int p : deal_->players) {
    const Seat& s = seats_[p];
    // With 13 cards groups13 has to match the hand, with 14 it is groups14. If neither does, a
    // move has changed the hand without its grouping.
    if (!sameCards(s.groups13, s.hand) && !sameCards(s.groups14, s.hand))
      return "the stored grouping of " + s.id + " is not its hand";
  }
  return {};
}

// A plain dump of the state that decides the play. It contains the hands and the closed deck, so
// it must not reach players.
std::string Table::stateText() const {
  std::string text = "phase " + std::to_string(static_cast<int>(phase_)) + " deal " + std::to_string(gameHistoryId_) +
                     " turnNo " + std::to_string(turnNumber_) + "\n";
  for (const Seat& s : seats_) {
    text += s.id + " pts " + std::to_string(s.totalPoints) + " hand " + convertLLtoString({s.hand}) + " g13 " +
            convertLLtoString(s.groups13) + " g14 " + convertLLtoString(s.groups14) + " f" + std::to_string(s.folded) +
            " d" + std::to_string(s.declared) + " ft" + std::to_string(s.firstTurn) + " m" +
            std::to_string(s.missedTurns) + " l" + std::to_string(s.left) + " j" + std::to_string(s.jodiApplied) + "\n";
  }
  if (deal_) {
    text += "pile " + convertLLtoString({deal_->pile}) + " closed " + deal_->closed + " finish " + deal_->finishCard +
            " turn " + std::to_string(deal_->turn) + " drew " + std::to_string(deal_->drew) + " finisher " +
            std::to_string(deal_->finisher) + "\n";
  }
  return text;
}

}  // namespace tp::table
