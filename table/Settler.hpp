#pragma once
// Sends a paid game's settlement (payouts, refunds, the result report) through the back end
// until each call is acknowledged: one call at a time in journal order, retried with the same
// body after 1 s, doubling to 60 s. At start it refunds every game whose fees were confirmed
// but never settled (the server stopped between debit and result) and resumes what the
// journal holds pending. One Settler serves every table of the process.
// Thread safety: main thread only.

#include "table/ServerApi.hpp"
#include "table/SettlementJournal.hpp"

#include "engine/core/FrameLoop.hpp"
#include "engine/core/Routine.hpp"
#include "engine/core/RoutineOwner.hpp"

#include <functional>
#include <map>
#include <memory>

namespace tp::table {

class Settler : public tp::engine::RoutineOwner {
 public:
  using Acknowledged = std::function<void(const JournalCall&, const ApiAnswer&)>;

  Settler(SettlementJournal& journal, ServerApi& api, tp::engine::FrameLoop& loop);

  // Refunds unsettled games and resumes pending calls (call once, after start-up).
  void resume();
  void recordEntry(const JournalEntry& entry) { journal_.recordEntry(entry); }
  // Journals the calls (in this order) and sends them; `acknowledged` hears each answer
  // while this process runs.
  void settle(const std::string& gameId, std::vector<JournalCall> calls, Acknowledged acknowledged = {});
  // A refund call of one entry.
  [[nodiscard]] static JournalCall refund(const std::string& gameId, const std::string& userId);
  [[nodiscard]] std::size_t pendingCount() const { return journal_.pending().size(); }

 private:
  static constexpr double kFirstRetrySeconds = 1;

  tp::engine::Routine drain();
  void kick();
  // Sends the first pending call; false when none is pending.
  bool sendNext();
  // Handles the current call's answer; false when it must be sent again after backoff_.
  bool takeAnswer();

  SettlementJournal& journal_;
  ServerApi& api_;
  std::map<std::string, Acknowledged> gameListeners_;
  bool draining_ = false;
  JournalCall current_;
  bool lastOfGame_ = false;
  std::optional<ApiAnswer> answer_;
  double backoff_ = kFirstRetrySeconds;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tp::table
