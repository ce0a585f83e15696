#pragma once
// The settlement journal: every money call of a paid game is written here before it is sent
// and marked done when the back end acknowledges it, so a restarted game server resumes what
// was pending with the same bodies (the back end is idempotent on them). Confirmed entry
// fees are written too: a game whose entries were confirmed but whose settlement was never
// written is refunded at the next start.
// Thread safety: main thread only. Stored in SQLite (owner-only file).

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace tp::table {

struct JournalCall {
  std::int64_t id = 0;
  std::string gameId;
  std::string kind;  // "payout", "refund", "result"
  std::string userId;
  std::string path;  // below /server/v1/
  std::string body;
};

struct JournalEntry {
  std::string gameId;
  std::string userId;
  std::int64_t paise = 0;
};

class SettlementJournal {
 public:
  // Opens (creating) the journal; throws std::runtime_error naming the path on failure.
  explicit SettlementJournal(const std::string& path);
  ~SettlementJournal();
  SettlementJournal(const SettlementJournal&) = delete;
  SettlementJournal& operator=(const SettlementJournal&) = delete;

  // recordEntry and commitSettlement are synced to the disk before they return: a deal
  // starts, and a money call leaves, only after them. markDone has no sync of its own.
  void recordEntry(const JournalEntry& entry);
  // Writes the calls that settle a game and closes it, in one transaction.
  void commitSettlement(const std::string& gameId, const std::vector<JournalCall>& calls);
  void markDone(std::int64_t callId);
  // Calls not yet acknowledged, in the order they were written.
  [[nodiscard]] std::vector<JournalCall> pending() const;
  // Games with confirmed entries and no settlement, with their entries.
  [[nodiscard]] std::vector<JournalEntry> unsettledEntries() const;

 private:
  void exec(const char* sql) const;
  sqlite3* db_ = nullptr;
  std::string path_;
};

}  // namespace tp::table
