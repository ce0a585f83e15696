#pragma once
// One rummy table: seats, the deal, the clocks, declarations, results and computer players,
// as the game server hosts it in one room. It sees each message with the connection id the
// server registered for its sender and acts only for that sender's seat, in the right phase
// and turn; it sends through its TableOutput and keeps time with routines on the frame
// loop's clock (so a test advances a virtual clock). The states are drawn in STATES.md.
// Thread safety: main thread only; no call blocks.

#include "table/BotPolicy.hpp"
#include "table/AuditLog.hpp"
#include "table/RandomSource.hpp"
#include "table/ServerApi.hpp"
#include "table/Settler.hpp"
#include "table/TableConfig.hpp"
#include "table/TableOutput.hpp"

#include "engine/core/FrameLoop.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "rummy/net/TableInfo.hpp"
#include "rummy/net/TableUpdate.hpp"
#include "rummy/net/UpdateResult.hpp"
#include "rummy/rules/CardCode.hpp"
#include "rummy/rules/DealJokers.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tp::table {

// The back end a table reaches: a paid table checks players, charges and pays through it; a
// free table (settler null) only looks up its players' names and pictures, when it has one.
struct TableMoney {
  ServerApi* api = nullptr;
  Settler* settler = nullptr;
};

class Table : public tp::engine::RoutineOwner {
 public:
  enum class Phase { Waiting, Preparing, Dealing, Turn, Finish, Declare, Result, Pause, Over };
  // What became of one inbound message.
  enum class Outcome { Accepted, Rejected, Dropped };

  Table(TableConfig config, std::string roomId, TableOutput& output, tp::engine::FrameLoop& loop, RandomSource& random,
        AuditLog* audit, TableMoney money = {});
  ~Table() override;
  Table(const Table&) = delete;  // routines hold `this`
  Table& operator=(const Table&) = delete;

  void memberJoined(const std::string& id);
  // Idempotent: the room calls it for every removal, the table's own included.
  void memberLeft(const std::string& id);
  void memberRejoined(const std::string& id);
  // The room is going away: every routine stops, members still here are told.
  void roomDestroyed();
  // `parsed`, when given, is `json` as the server already parsed it (saves a second parse).
  Outcome receive(const std::string& sender, const std::string& type, const std::string& json,
                  const boost::json::value* parsed = nullptr);

  [[nodiscard]] Phase phase() const { return phase_; }
  [[nodiscard]] const TableConfig& config() const { return config_; }
  [[nodiscard]] int gameHistoryId() const { return gameHistoryId_; }
  // Empty when each of the 106 cards is in exactly one place, else what is wrong.
  [[nodiscard]] std::string cardCheck() const;
  // Every piece of table state as text: equal texts, equal tables (tests compare it around
  // a rejected move).
  [[nodiscard]] std::string stateText() const;
  // The connection ids (or "bot-n") of the seated players in seat order.
  [[nodiscard]] std::vector<std::string> seatIds() const;
  [[nodiscard]] std::vector<std::string> handOf(const std::string& seatId) const;
  [[nodiscard]] int totalPointsOf(const std::string& seatId) const;
  [[nodiscard]] std::string turnHolder() const;
  // The back end's id of game n of this room (points: n = the deal number; pool, deals: 1).
  [[nodiscard]] std::string gameIdFor(int n) const;

 private:
  struct Member;
  struct Seat;
  struct Deal;

  // Inbound handlers (the sender's member record is known and checked).
  Outcome onTableInfo(Member& member);
  Outcome onPlayerInfo(Member& member, const std::string& json);
  Outcome onBoardUpdate(Member& member);
  Outcome onMove(Member& member, const std::string& type, const std::string& json);

  // The checked moves of a seat, for people and computer players alike: nothing changes
  // unless the result is empty; otherwise it names why the move was refused.
  std::string tryDraw(int seat, bool fromDeck, const std::string& groupsText);
  std::string tryDiscard(int seat, const std::string& card, const std::string& cardpos, bool dragged,
                         const std::string& groupsText, bool finish);
  std::string tryFold(int seat);
  std::string tryDeclare(int seat, const std::string& groupsText);
  std::string tryGroup(int seat, const std::string& groupsText);
  std::string tryJodi(int seat);
  std::string trySplit(int seat);

  // Flow.
  void refreshOpen();
  void maybeStart();
  void startPreparing();
  void startDeal();
  void startTurn(int seat);
  void endTurn(int seat, bool completed);
  void onTurnTimeout(int seat);
  void startFinish(int seat);
  void judgeFinish(int seat, const Velmora::Rummy::CardGroups& groups);
  void startDeclarePhase();
  void recordShow(int seat, const Velmora::Rummy::CardGroups& groups);
  void foldSeat(int seat, int points, const std::string& label, bool wrongShow, bool announce);
  void afterSeatOut();
  void finishDeal(std::optional<int> winner);
  void afterPause();
  void offerSplit();
  void gameOver();
  void leaveFlow(std::string id, bool fromRoom, bool removedByServer);  // by value: it ends the member record
  void returnToWaiting();
  void writeAudit();
  // Money of paid tables.
  void checkIdentity(std::string member, const std::string& userId, const std::string& token);
  void lookUpProfile(std::string member, const std::string& userId, const std::string& token);
  void applyProfile(Member& member, const std::string& profileJson);
  void startDebits();
  void onDebitAnswered();
  // Refunds the confirmed entries of `gameId`; the room's later games get a new nonce.
  void refundConfirmed(const std::string& gameId);
  void renewRoomNonce();
  void settle(std::optional<int> winner, bool gameEnds, const std::vector<int>& gameWinners);
  // Each winner's share of the prize (the pool less the house's share), in paise.
  [[nodiscard]] std::vector<std::pair<int, std::int64_t>> prizeShares(std::int64_t pool,
                                                                      const std::vector<int>& winners) const;
  // The game's final result shows each winner's prize share as its amount.
  void showPrizeShares(Velmora::Rummy::UpdateResult& result, const std::vector<int>& winners) const;
  // Pool and deals: the fees of the seated people.
  [[nodiscard]] std::int64_t poolPaise() const;
  void sendBalance(const std::string& userId, const std::string& answerBody);
  [[nodiscard]] std::string currentGameId() const;

  tp::engine::Routine waitThen(double seconds, int step);
  tp::engine::Routine turnClock(int seat, int turnNumber);
  tp::engine::Routine phaseClock(std::string type, std::string playerId, std::string playerName, int seconds, int step);
  tp::engine::Routine resultSequence(std::optional<int> winner);
  tp::engine::Routine botTurn(int seat, int turnNumber);
  tp::engine::Routine botDeclare(int seat);
  tp::engine::Routine inactiveClock(std::string member);
  tp::engine::Routine presenceWatch();
  tp::engine::Routine resyncLater(std::string member);
  void runStep(int step);

  // Messages.
  [[nodiscard]] Velmora::Rummy::PlayerData playerData(int seat, const std::string& recipient) const;
  // The seat's own cards and groups, which only its player sees.
  void revealHand(Velmora::Rummy::PlayerData& pd, int seat) const;
  // The toss cards and the first player, which the deal's first table information shows.
  void markDealStart(Velmora::Rummy::TableInfo& ti) const;
  [[nodiscard]] Velmora::Rummy::TableInfo tableInfo(const std::string& recipient) const;
  [[nodiscard]] Velmora::Rummy::TableUpdate tableUpdate(const std::string& recipient) const;
  [[nodiscard]] Velmora::Rummy::ServerResponses::CardHistory cardHistory() const;
  [[nodiscard]] Velmora::Rummy::UpdateResult resultRecord(bool final) const;
  void sendTableInfo(const std::string& member, bool dealStart = false);
  void sendTableInfoToAll(bool dealStart = false);
  void sendTableUpdate(const std::string& member);
  void reject(Member& member, const std::string& why);
  void sendClock(const std::string& type, const std::string& playerId, const std::string& playerName, int left,
                 int total, bool toOwnOnly = false);
  void sendAll(const std::string& json);
  // One text for the owner of a move, one for everybody else.
  void sendOwnAndOthers(const std::string& owner, const std::string& own, const std::string& others);
  void sendDiscard(const std::string& owner, const std::string& card, const std::string& ownPosition, bool dragged);
  // The inbound record, from the server's parse when there is one.
  template <class Record>
  [[nodiscard]] std::optional<Record> decode(const std::string& json) const {
    return parsed_ != nullptr ? tp::json::fromValue<Record>(*parsed_) : tp::json::fromJson<Record>(json);
  }
  void closePrivately(const std::string& member, const std::string& message);

  // Lookups.
  [[nodiscard]] int seatOf(const std::string& id) const;
  [[nodiscard]] Member* memberOf(const std::string& id);
  [[nodiscard]] bool isActive(int seat) const;
  [[nodiscard]] int activeCount() const;
  [[nodiscard]] int nextActiveAfter(int seat) const;
  [[nodiscard]] double now() const;
  [[nodiscard]] BotView botView(int seat) const;
  [[nodiscard]] BotPolicy& bots();
  [[nodiscard]] std::string groupsText(int seat, bool fourteen) const;

  TableConfig config_;
  std::string roomId_;
  TableOutput& out_;
  tp::engine::FrameLoop& loop_;
  RandomSource& random_;
  AuditLog* audit_;
  TableMoney money_;
  const boost::json::value* parsed_ = nullptr;  // the message being received, as the server parsed it
  std::unique_ptr<BotPolicy> bots_;  // made when a computer player first acts (its optimizer's scratch memory)
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // back-end answers reach the table only while it lives
  std::string roomNonce_;
  int debitsOutstanding_ = 0;
  bool debitUnreachable_ = false;
  bool prepareTimeOver_ = false;
  std::vector<std::pair<std::string, std::int64_t>> confirmedEntries_;  // (user id, paise) of the current game
  bool currentGameSettled_ = false;
  double pauseEndsAt_ = 0;
  std::vector<int> splitOffered_;  // pool: seats offered a split in this pause
  std::vector<int> splitAsked_;

  Phase phase_ = Phase::Waiting;
  std::map<std::string, Member> members_;
  std::vector<std::string> arrivals_;  // members in order of arrival, not yet seated
  std::vector<Seat> seats_;
  std::unique_ptr<Deal> deal_;
  int gameHistoryId_ = 0;
  int roundIndex_ = 0;
  int dealsPlayed_ = 0;  // deals of the current pool or deals game
  int previousFirst_ = -1;
  int nextBotNumber_ = 1;
  int turnNumber_ = 0;
  double firstPresentAt_ = -1;  // start of the current wait for players; < 0: none runs
  bool waitOver_ = false;
  double startBlockedUntil_ = -1;  // after a start the back end could not carry
  bool gameStarted_ = false;       // pool and deals: the room's one game has begun
  bool closed_ = false;
  std::string lastResultJson_;
  tp::engine::RoutineHandle flow_;
  tp::engine::RoutineHandle turnClock_;
  tp::engine::RoutineHandle waitTimer_;
};

}  // namespace tp::table
