/*
 * Works off journaled back-end calls through a single routine. Both entry points write a game's
 * calls to the journal before kick() starts that routine, so the journal holds them before
 * anything is sent. drain() then loops: sendNext() posts the first pending call, the callback
 * stores the reply in answer_, and takeAnswer() marks the call done or asks for another attempt.
 */
#include "table/Settler.hpp"

#include "engine/core/Waits.hpp"

#include <boost/json.hpp>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace tp::table {
namespace {

constexpr double kLongestRetrySeconds = 60;

}  // namespace

Settler::Settler(SettlementJournal& journal, ServerApi& api, tp::engine::FrameLoop& loop)
    : tp::engine::RoutineOwner(loop.routines()), journal_(journal), api_(api) {}

JournalCall Settler::refund(const std::string& gameId, const std::string& userId) {
  JournalCall call;
  call.gameId = gameId;
  call.kind = "refund";
  call.userId = userId;
  call.path = "games/" + gameId + "/refunds";
  call.body = boost::json::serialize(boost::json::object{{"userId", userId}});
  return call;
}

void Settler::resume() {
  std::map<std::string, std::vector<JournalCall>> refunds;
  // Entries are grouped by game first, so a game with three unsettled entries is committed once
  // with three refunds.
  for (const JournalEntry& entry : journal_.unsettledEntries()) {
    refunds[entry.gameId].push_back(refund(entry.gameId, entry.userId));
  }
  for (auto& [gameId, calls] : refunds) {
    spdlog::info("game {} was not settled before the last stop: its entry fees are refunded", gameId);
    journal_.commitSettlement(gameId, calls);
  }
  kick();
}

void Settler::settle(const std::string& gameId, std::vector<JournalCall> calls, Acknowledged acknowledged) {
  journal_.commitSettlement(gameId, calls);
  if (acknowledged) gameListeners_[gameId] = std::move(acknowledged);
  kick();
}

void Settler::kick() {
  // A running drain() reads the journal anew before each call, so it picks up new calls without a
  // second routine.
  if (draining_) return;
  draining_ = true;
  StartCoroutine(drain());
}

// Every value that lives across a wait is a member: the routine's frame keeps none.
tp::engine::Routine Settler::drain() {
  while (sendNext()) {
    co_await tp::engine::waitUntil([this] { return answer_.has_value(); });
    if (!takeAnswer()) co_await tp::engine::seconds(backoff_);
  }
  draining_ = false;
}

bool Settler::sendNext() {
  const std::vector<JournalCall> pending = journal_.pending();
  if (pending.empty()) return false;
  current_ = pending.front();
  lastOfGame_ = std::none_of(pending.begin() + 1, pending.end(),
                             [&](const JournalCall& other) { return other.gameId == current_.gameId; });
  // Cleared before the send: an answer that arrives while send() is still running would otherwise
  // be wiped, and drain() would wait for good.
  answer_.reset();
  std::weak_ptr<int> alive = alive_;
  api_.send("POST", current_.path, current_.body, std::nullopt, alive_, [this, alive](const ApiAnswer& answer) {
    if (!alive.expired()) answer_ = answer;
  });
  return true;
}

bool Settler::takeAnswer() {
  const ApiAnswer answer = *answer_;
  if (answer.status == ApiStatus::Unreachable || answer.status == ApiStatus::Unauthorized) {
    const double wait = backoff_;
    backoff_ = std::min(backoff_ * 2, kLongestRetrySeconds);
    backoff_ = std::max(backoff_, wait);
    return false;
  }
  backoff_ = kFirstRetrySeconds;
  // A refusal is final. The call is marked done below like a successful one, so the calls behind
  // it can go out.
  if (answer.status == ApiStatus::Refused)
    spdlog::error("back end refused {} of {} for {} ({}: {}); not sent again", current_.kind, current_.gameId,
                  current_.userId, answer.code, answer.body);
  journal_.markDone(current_.id);
  if (auto it = gameListeners_.find(current_.gameId); it != gameListeners_.end()) {
    // Copied because the erase destroys the stored function before it is called.
    const Acknowledged listener = it->second;
    if (lastOfGame_) gameListeners_.erase(it);
    listener(current_, answer);
  }
  return true;
}

}  // namespace tp::table
