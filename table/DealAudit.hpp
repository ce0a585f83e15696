#pragma once
// The fairness record of a deal: the commitment published at its start (SHA-256 over the
// room, the deal number, a salt and the deck order) and the audit line appended when it ends,
// from which anyone can replay the deal and check it against the commitment.
// Thread safety: pure functions and a plain record (AuditLog.hpp writes the lines).

#include "common/json/JsonRecord.hpp"

#include <string>
#include <vector>

namespace tp::table {

// Lowercase hex SHA-256 of "tp-deal-v1|room|deal|salt|codes joined by ','".
[[nodiscard]] std::string dealCommitment(const std::string& roomId, int gameHistoryId, const std::string& saltHex,
                                         const std::vector<std::string>& order);

[[nodiscard]] std::string toHex(const unsigned char* bytes, std::size_t size);

// What the audit line of one deal holds.
struct DealRecord {
  std::string table;
  std::string gameId;
  int deal = 0;  // gameHistoryId
  int roundIndex = 0;
  std::string startedAt;
  std::string endedAt;
  std::string commitment;
  std::string salt;
  std::vector<std::string> order;
  std::vector<std::string> seats;
  std::string firstPlayer;
  std::vector<std::string> toss;
  std::vector<std::vector<std::string>> reshuffles;
  std::string outcome;  // "won" or "void"
};
BOOST_DESCRIBE_STRUCT(DealRecord, (),
                      (table, gameId, deal, roundIndex, startedAt, endedAt, commitment, salt, order, seats, firstPlayer,
                       toss, reshuffles, outcome))

// UTC now as ISO 8601 ("2026-12-24T20:04:14Z").
[[nodiscard]] std::string utcNow();

}  // namespace tp::table
